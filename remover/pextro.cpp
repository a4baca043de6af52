// pextro: removes an installation of version 3 from drive C: its directory
// (through the directory cleaner) and its start line in CONFIG.SYS, keeping
// a backup of the start-up file. Exit codes: 0 refused or done; 1 the
// cleaner missing, a CONFIG.SYS file that cannot be opened or copied
// whole, or an update that could not be put in place.
#include <cstring>

#include "common/guard_word.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_dir.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_process.h"
#include "platform/dos_stream.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/speaker.h"

namespace {

const char old_install_dir[] = "c:\\trelmo3";
const char old_install_arg[] = "\\TRELMO3";
const char cleaner_program[] = "sovlan.exe";
const char version3_line[] = "INSTALL=C:\\trelmo3\\bostar3.exe";
const char config_sys[] = "c:\\CONFIG.SYS";
const char config_backup[] = "c:\\CONFIG.$$$";
const char config_new[] = "c:\\CONFIG.NEW";

enum { key_enter = 13, key_esc = 27 };

// One read takes at most 511 characters of a line.
char line_buffer[512];

void discard_waiting_keys() {
  while (kbd_key_waiting()) kbd_get_key();
}

void reset_screen() {
  con_window(1, 1, 80, 25);
  con_text_color(15);
  con_text_background(0);
  con_clear();
  con_goto_xy(1, 1);
}

// The typing effect: one character each 40 ms with a tone rising from
// 3 Hz (silent up to 18 Hz), then silence and half a second.
void type_message(const char* message) {
  for (unsigned i = 0; message[i]; i++) {
    con_put_char((unsigned char)message[i]);
    spk_tone(i + 3);
    clk_wait(40);
  }
  spk_silence();
  clk_wait(500);
}

[[noreturn]] void error_ending(const char* text) {
  dos_printf("\n\n%s", text);
  dos_printf("\n\nPress any key to end.");
  kbd_get_key();
  reset_screen();
  dos_exit(1);
}

// "%s: %s\n" on standard error with the DOS error text, then the end.
[[noreturn]] void error_report(const char* path, int error) {
  dos_fprintf(dos_stderr(), "%s: %s\n", path, dos_strerror(error));
  dos_exit(1);
}

[[noreturn]] void error_report(const char* path) { error_report(path, dos_errno()); }

void show_first_screen() {
  con_clear();
  con_text_color(1);
  con_text_background(7);
  con_window(5, 5, 70, 23);
  con_clear();
  con_put_text("\r\n THIS PROGRAM WILL SEARCH YOUR HARD DISK FOR PREVIOUS");
  con_put_text("\r\n INSTALLATION OF TRELMO (By Trelmo v3.0)");
  con_put_text("\r\n Trelmo versions that are older than 3.0 are not dealt with.");
  con_put_text("\r\n\r\n If Trelmo v3.0 is found:");
  con_put_text("\r\n \xFB The directory and its contents of original installation");
  con_put_text("\r\n   will be deleted.");
  con_put_text("\r\n \xFB Lines in config.sys written by Trelmo3 will be updated.");
  con_put_text("\r\n\r\n This program assumes that all files are in original format and");
  con_put_text("\r\n location as Trelmo v3.0 intended.");
  con_put_text("\r\n\r\n Your original CONFIG.SYS file will be saved as CONFIG.$$$");
  con_put_text("\r\n \x10 If you wish to keep older version hit Esc now.");
  con_put_text("\r\n \x10 To remove older installation, hit any other key and sit back.");
  con_put_text("\r\n\r\n    \x10 Trelmo 4.1 Old-Version Remover: Esc keeps, Enter removes \x11");
}

// Esc ends the program, Enter goes on; any other key is dropped together
// with whatever was typed behind it.
void wait_for_answer() {
  for (;;) {
    int key = kbd_get_key();
    if (key == key_esc) {
      reset_screen();
      dos_exit(0);
    }
    if (key == key_enter) return;
    discard_waiting_keys();
  }
}

void remove_old_directory() {
  type_message("\r\n Deleting entire directory of old installation...");
  if (!dos_exists(cleaner_program)) error_ending("ERROR: Deletion module not found in current directory!");
  char arg0[sizeof cleaner_program], arg1[sizeof old_install_arg], arg2[sizeof guard_word];
  std::strcpy(arg0, cleaner_program);
  std::strcpy(arg1, old_install_arg);
  std::strcpy(arg2, guard_word);
  char* const cleaner_args[] = {arg0, arg1, arg2, nullptr};
  // A cleaner that could not start or did not finish has left the old
  // directory (or part of it) in place: say so rather than report success.
  if (dos_spawn_wait(cleaner_program, cleaner_args) == 0)
    type_message("\r\n Version 3.0 removed from hard disk.");
  else
    type_message("\r\n Old directory could not be removed completely!");
  clk_wait(400);
}

// The first operation of a copy that failed: the file it was on and its
// DOS error, kept before the clean-up can change the error number.
const char* failed_path;
int failed_error;

void note_failure(const char* path) {
  if (failed_path) return;
  failed_path = path;
  failed_error = dos_errno();
}

// Copies CONFIG.SYS line piece by line piece; with `drop_version3` a piece
// that begins with the version-3 start line (letters in any case) is left
// out. False at the first piece that could not be read or written.
bool copy_lines(DOSFILE* from, DOSFILE* to, const char* to_path, bool drop_version3) {
  const unsigned length = sizeof version3_line - 1;
  while (dos_fgets(line_buffer, sizeof line_buffer, from)) {
    if (drop_version3 && dos_strnicmp(line_buffer, version3_line, length) == 0) continue;
    if (dos_fputs(line_buffer, to) == DOS_EOF) {
      note_failure(to_path);
      return false;
    }
  }
  if (dos_ferror(from)) {
    note_failure(config_sys);
    return false;
  }
  return true;
}

// Copies CONFIG.SYS from `source` into `to` and closes both (the copy
// first), or ends with the error report: the copy is complete only when
// its last bytes, which the stream holds until the close, reached the
// disk, and a cut copy is taken away so that it never passes for a whole one.
void finish_copy(DOSFILE* source, DOSFILE* to, const char* to_path, bool drop_version3) {
  bool copied = copy_lines(source, to, to_path, drop_version3);
  if (dos_fclose(to) != 0 && copied) {
    note_failure(to_path);
    copied = false;
  }
  dos_fclose(source);
  if (copied) return;
  dos_delete(to_path);
  error_report(failed_path, failed_error);
}

// The open of a copy's other file failed: the copy begun is taken away.
[[noreturn]] void abandon_copy(const char* path, DOSFILE* open_file, const char* open_path) {
  int error = dos_errno();
  dos_fclose(open_file);
  if (open_path) dos_delete(open_path);
  error_report(path, error);
}

// Puts the backup back as CONFIG.SYS after CONFIG.SYS was deleted and the
// new file could not take its place. True when CONFIG.SYS is as it was; a
// copy that could not be completed is taken away again.
bool restore_config_sys() {
  DOSFILE* from = dos_fopen(config_backup, "rb");
  if (!from) return false;
  DOSFILE* to = dos_fopen(config_sys, "wb");
  if (!to) {
    dos_fclose(from);
    return false;
  }
  bool ok = true;
  {
    DosReader in(from);  // both streams are used through these until the loop ends
    DosWriter out(to);
    for (int c; (c = in.get()) != DOS_EOF;)
      if (out.put(c) == DOS_EOF) {
        ok = false;
        break;
      }
  }
  if (dos_ferror(from)) ok = false;
  dos_fclose(from);
  if (dos_fclose(to) != 0) ok = false;
  if (!ok) dos_delete(config_sys);
  return ok;
}

[[noreturn]] void report_update_failure(bool unchanged) {
  if (unchanged)
    type_message("\r\n CONFIG.SYS update failed! Your CONFIG.SYS is unchanged.");
  else
    type_message("\r\n CONFIG.SYS update failed! Copy CONFIG.$$$ to CONFIG.SYS.");
  dos_exit(1);
}

// CONFIG.SYS is replaced only by a complete new file, and only while a
// complete backup is there: until then it is not touched. The old backup
// goes only once CONFIG.SYS could be opened, as it may be the one copy of
// the start-up file left (after a run cut short between delete and rename).
void update_config_sys() {
  DOSFILE* source = dos_fopen(config_sys, "r");
  if (!source) error_report(config_sys);
  if (dos_exists(config_backup)) dos_delete(config_backup);
  DOSFILE* backup = dos_fopen(config_backup, "w+");
  if (!backup) abandon_copy(config_backup, source, nullptr);
  finish_copy(source, backup, config_backup, false);

  if (dos_exists(config_new)) dos_delete(config_new);
  DOSFILE* updated = dos_fopen(config_new, "w+");
  if (!updated) error_report(config_new);
  source = dos_fopen(config_sys, "r");
  if (!source) abandon_copy(config_sys, updated, config_new);
  finish_copy(source, updated, config_new, true);

  if (dos_delete(config_sys) != 0) {
    dos_delete(config_new);
    report_update_failure(true);
  }
  if (dos_rename(config_new, config_sys) != 0) report_update_failure(restore_config_sys());
}

}  // namespace

int program_main(int argc, char** argv) {
  show_first_screen();
  wait_for_answer();

  con_text_background(1);
  con_text_color(15);
  con_window(6, 20, 69, 22);
  con_clear();

  bool found = dos_exists(old_install_dir);
  if (found) type_message("\r\n Trelmo v3.0 Found! Please wait...");
  clk_wait(1000);
  if (found)
    remove_old_directory();
  else
    type_message("\r\n Trelmo v3.0 not found.");

  type_message("\r\n Now searching CONFIG.SYS file for old commands...");
  clk_wait(400);
  update_config_sys();

  type_message("\r\n CONFIG.SYS file updated successfully.");
  clk_wait(200);
  type_message("\r\n Your original CONFIG.SYS is saved as CONFIG.$$$");
  clk_wait(200);
  type_message("\r\n All changes will take effect when computer is rebooted.");
  type_message("\r\n COMPLETE. Hit any to quit.");

  kbd_get_key();
  discard_waiting_keys();
  reset_screen();
  return 0;
}
