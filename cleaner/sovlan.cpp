// sovlan: deletes one directory tree on the current drive, for the
// old-version remover. Command line: sovlan DIRECTORY GUARD-WORD.
// Exit codes: 0 the tree is gone; 1 refused (a target that leads to the
// drive's root included) or out of memory; 255 the final removal failed.
#include <cstring>

#include "common/guard_word.h"
#include "platform/console.h"
#include "platform/dos_dir.h"
#include "platform/dos_file.h"
#include "platform/dos_stream.h"
#include "platform/far_memory.h"
#include "platform/program.h"

namespace {

constexpr unsigned work_block_size = 256;

// Argument 1 split the DOS way.
char drive_part[DOS_MAXDRIVE];
char dir_part[DOS_MAXDIR];
char name_part[DOS_MAXFILE];
char ext_part[DOS_MAXEXT];

// The current directory with drive, as read at the start.
char current_dir[128];
// The directory the cleaner was started in: at most 63 characters.
char saved_dir[66];
constexpr int saved_dir_limit = 63;

void write_line(const char* text) { dos_printf("%s\n", text); }

// Empties the current directory: files lose their attributes and go,
// subdirectories are emptied the same way and removed. Entries that resist
// stay, silently. Returns false when the walk could not climb back out of a
// subdirectory and so no longer knows where it stands; the levels above
// then stop as well.
bool empty_directory() {
  DosFindRecord find_record;
  for (int found = dos_find_first("*.*", DOS_A_DIREC, &find_record); found == 0;
       found = dos_find_next(&find_record)) {
    if (find_record.name[0] == '.') continue;
    if (!(find_record.attrib & DOS_A_DIREC)) {
      dos_set_attributes(find_record.name, DOS_A_NORMAL);
      dos_delete(find_record.name);
      continue;
    }
    // The work block notes where this level stands, the way back should
    // ".." fail.
    char* work_block = static_cast<char*>(dos_far_alloc(work_block_size));
    if (!work_block) {
      write_line("Memory Shortage!...removal aborted");
      dos_exit(1);
    }
    if (!dos_getcwd(work_block, work_block_size) || dos_chdir(find_record.name) != 0) {
      // Not entered: passed over, never walked as if it were this level.
      dos_far_free(work_block);
      continue;
    }
    bool in_place = empty_directory();
    if (in_place && dos_chdir("..") != 0) in_place = dos_chdir(work_block) == 0;
    dos_far_free(work_block);
    if (!in_place) return false;
    dos_rmdir(find_record.name);
  }
  return true;
}

// True when the current directory is the root of its drive ("C:\\").
bool at_drive_root() {
  char where[sizeof current_dir];
  return dos_getcwd(where, sizeof where) && std::strlen(where) == 3;
}

}  // namespace

int program_main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[2], guard_word) != 0) {
    dos_printf("\nWrong argument2. No action taken.");
    return 1;
  }
  const char* directory = argv[1];
  int parts = dos_fnsplit(directory, drive_part, dir_part, name_part, ext_part);
  dos_getcwd(current_dir, sizeof current_dir);
  if (parts & DOS_FS_DRIVE) {
    write_line("No drive names allowed...accept paths only (in same drive)");
    return 1;
  }

  // The current directory without its drive, rebuilt from its parts: only a
  // path written the same way is refused.
  char current_parts[DOS_MAXDIR + DOS_MAXFILE + DOS_MAXEXT];
  dos_fnsplit(current_dir, drive_part, dir_part, name_part, ext_part);
  std::strcpy(current_parts, dir_part);
  std::strcat(current_parts, name_part);
  std::strcat(current_parts, ext_part);
  if (dos_stricmp(current_parts, directory) == 0) {
    write_line("Will not delete current directory");
    return 1;
  }

  // A current directory too long for the saved-directory buffer is found
  // again through the full text read at the start, which holds any path
  // DOS allows.
  const char* way_back = current_dir;
  if (dos_getcwd(saved_dir, saved_dir_limit + 1)) way_back = saved_dir;

  if (dos_chdir(directory) != 0) {
    con_printf("Invalid directory %s\n", directory);
  } else {
    // Whatever way the target is written ("\\", "\\..", ".", "/"), where
    // it leads is the current directory now: the drive's root, which holds
    // CONFIG.SYS and everything else, is never emptied.
    if (at_drive_root()) {
      dos_chdir(way_back);
      write_line("Will not delete root directory");
      return 1;
    }
    empty_directory();
  }

  dos_chdir(way_back);
  return dos_rmdir(directory) == 0 ? 0 : 255;
}
