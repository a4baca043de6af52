// The installer's parts and what they share: the flow and its screens
// (installer.cpp), the install file table with its presence check and copy
// phase (install_files.cpp), the file copier (copy_file.cpp) and the
// CONFIG.SYS update (config_sys.cpp).
#pragma once

enum {
  BLACK = 0, BLUE = 1, GREEN = 2, RED = 4, LIGHT_GRAY = 7, YELLOW = 14, WHITE = 15,
};

// The install directory, fixed.
extern const char* const install_directory;
// The DOS version the machine reported when the installer started.
extern unsigned dos_major;
extern unsigned dos_minor;

// Copies `source` to `destination` byte by byte: 0 when the copy is
// complete, -1 when it failed. A destination whose bytes could not all be
// written (a full disk) is removed, so that no cut copy passes for a whole
// one; after a read error it keeps the bytes read up to the error.
int copy_file(const char* source, const char* destination);

// Shows the table heading and tests every source name in the current
// directory; returns only when all are there, else ends the run with 1.
void check_sources(void);
// The same-directory guard, the progress bar and the nineteen copies:
// 0 when every copy succeeded, -1 otherwise.
int install_files(void);
// Shows the copy errors, waits for a key and ends the run with 1.
[[noreturn]] void report_copy_errors(void);

// Outcomes of update_config_sys.
enum {
  CONFIG_UPDATED = 0,   // the new file is in place, the old one is the backup
  CONFIG_CREATED = 1,   // there was none: a new one holds only our lines
  CONFIG_FAILED = -1,   // nothing could be put in place; CONFIG.SYS is as it was
  CONFIG_ONLY_BACKUP = -2,   // the undo failed: the old file is only CONFIG.$$$ now
  CONFIG_BACKUP_FOUND = -3,  // no CONFIG.SYS but a CONFIG.$$$: both left as they are
};
int update_config_sys(void);

// The abort screen: the run ends with exit code 0.
[[noreturn]] void abort_installation(void);

// Screen pieces the parts share. Writes the texts in the current colours at
// column 2 of consecutive rows from `first_row` on, each row cleared to its
// end first.
void show_lines(int first_row, const char* const* lines, int count);
// Whole screen, white on black, cleared; the run ends with `code`.
[[noreturn]] void end_on_whole_screen(int code);
// A tone of `hz` for `ms` milliseconds, then silence.
void tone_for(unsigned hz, unsigned ms);
