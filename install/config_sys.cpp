// The CONFIG.SYS update: a new start-up file that begins with the lines
// that start the security controller at boot, followed by the old file's
// lines except those that could clash with them; the old file is kept as
// the backup. Every step is checked: when the new file cannot be put in
// place, c:\config.sys is left as it was, or, when even the undo fails,
// the outcome says that the old file is the backup alone.
#include "install/installer.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_stream.h"

namespace {

const char* const config_sys = "c:\\config.sys";
const char* const config_new = "c:\\config.new";
const char* const config_backup = "c:\\config.$$$";

const char* const switches_line = "SWITCHES=/N/F";
const char* const install_line = "INSTALL=C:\\TRELMO4\\BOSTAR4.EXE";

// DOS 6 and later know the SWITCHES line: /N takes away the F5 and F8 keys
// that would skip the start-up file (and so the controller), /F the pause
// before it.
bool wants_switches() { return dos_major >= 6; }

int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// A piece is left out when its first two characters are those of one of
// the new lines, ASCII letters compared without case.
bool clashes(const char* piece) {
  const char* const new_lines[] = {switches_line, install_line};
  for (const char* line : new_lines) {
    if (upper((unsigned char)piece[0]) == upper((unsigned char)line[0]) &&
        upper((unsigned char)piece[1]) == upper((unsigned char)line[1]))
      return true;
  }
  return false;
}

// Writes the installer's own lines; false on a write error.
bool write_new_lines(DOSFILE* f) {
  if (wants_switches() && (dos_fputs(switches_line, f) == DOS_EOF || dos_fputc('\n', f) == DOS_EOF)) return false;
  return dos_fputs(install_line, f) != DOS_EOF && dos_fputc('\n', f) != DOS_EOF;
}

// No start-up file yet: one holding only the new lines, written as
// config.new and renamed, so that no cut file is ever left as config.sys
// and a config.sys that is there after all is never replaced (a rename
// does not replace a file).
int create_config_sys() {
  if (dos_exists(config_new)) dos_delete(config_new);
  DOSFILE* f = dos_fopen(config_new, "w");
  if (!f) return CONFIG_FAILED;
  bool ok = write_new_lines(f);
  if (dos_fclose(f) != 0) ok = false;
  if (!ok || dos_rename(config_new, config_sys) != 0) {
    dos_delete(config_new);
    return CONFIG_FAILED;
  }
  return CONFIG_CREATED;
}

// True only when the existence test itself says that `path` is not there;
// a test that failed for another reason proves nothing.
bool known_missing(const char* path) { return !dos_exists(path) && dos_errno() == DOS_ENOENT; }

// The open of config.sys failed. "Missing" is for the existence test to
// say, whatever the open failed with. With config.sys missing a backup may
// be the user's only start-up file (a run cut short between the renames
// leaves that): it is left as it is and nothing is created.
int no_config_sys() {
  if (!known_missing(config_sys)) return CONFIG_FAILED;
  if (dos_exists(config_backup)) return CONFIG_BACKUP_FOUND;
  if (dos_errno() != DOS_ENOENT) return CONFIG_FAILED;
  return create_config_sys();
}

}  // namespace

int update_config_sys(void) {
  DOSFILE* old_file = dos_fopen(config_sys, "r");
  if (!old_file) return no_config_sys();

  if (dos_exists(config_new)) dos_delete(config_new);
  DOSFILE* new_file = dos_fopen(config_new, "w");
  if (!new_file) {
    dos_fclose(old_file);
    return CONFIG_FAILED;
  }

  bool ok = write_new_lines(new_file);
  // Pieces of up to 255 characters, each with the line end that ends it.
  char piece[256];
  while (ok && dos_fgets(piece, sizeof piece, old_file)) {
    if (clashes(piece)) continue;
    if (dos_fputs(piece, new_file) == DOS_EOF) ok = false;
  }
  if (dos_ferror(old_file)) ok = false;
  dos_fclose(old_file);
  if (dos_fclose(new_file) != 0) ok = false;
  if (!ok) {
    dos_delete(config_new);
    return CONFIG_FAILED;
  }

  if (dos_exists(config_backup)) dos_delete(config_backup);
  if (dos_rename(config_sys, config_backup) != 0) {
    dos_delete(config_new);
    return CONFIG_FAILED;
  }
  if (dos_rename(config_new, config_sys) != 0) {
    // The old file back in its place; when that fails too, it lives on
    // only as the backup, and the user must be told so.
    bool undone = dos_rename(config_backup, config_sys) == 0;
    dos_delete(config_new);
    return undone ? CONFIG_FAILED : CONFIG_ONLY_BACKUP;
  }
  return CONFIG_UPDATED;
}
