// DOS directory services: make, change and remove a directory, the current
// directory and drive. The current directory of every drive lives in the
// machine state, so a child program starts where its parent stood and a
// change it makes is seen by the parent, as on DOS.
#include "platform/dos_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/dos_context.h"
#include "platform/dos/dos_dir_memo.h"
#include "platform/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/machine/machine.h"

using namespace pc;

namespace {

// DOS keeps the current directory of a drive as at most 64 characters
// after the drive ("\" and 63 more), so no directory deeper than that can
// be made or entered.
constexpr size_t kDirPathMax = 64;

// The path after "X:" of a resolved entry.
size_t dir_path_length(const DosResolved& r) { return r.dos.size() - 2; }

bool same_host_entry(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Whether `r` is the current directory of its drive, by name or by being
// the same host directory.
bool is_current_directory(const DosResolved& r) {
  const char* cwd = proc().st->cwd[r.drive];
  std::string cur(cwd, strnlen(cwd, DOS_CWD_MAX));
  if (r.dos.compare(2, std::string::npos, cur) == 0) return true;
  std::string here = std::string(1, char('A' + r.drive)) + ":.";
  DosResolved c;
  int err;
  if (!dos_resolve(here.c_str(), c, err) || !c.exists || !c.is_dir || r.target.empty()) return false;
  if (c.ino && r.ino) return c.dev == r.dev && c.ino == r.ino;
  return same_host_entry(c.target, r.target);
}

}  // namespace

int dos_mkdir(const char* path) {
  int err;
  if (fault_injected(FAULT_MKDIR, &err)) return dos_fail(err);
  DosResolved r;
  if (!dos_resolve(path, r, err)) return dos_fail(err);
  if (r.exists) return dos_fail(DOS_EACCES);
  if (!r.name_valid || dir_path_length(r) > kDirPathMax) return dos_fail(DOS_ENOPATH);
  if (::mkdir(r.entry.c_str(), 0755) != 0) return dos_fail(dos_error_from_host(errno));
  return 0;
}

int dos_chdir(const char* path) {
  int err;
  if (fault_injected(FAULT_CHDIR, &err)) return dos_fail(err);
  DosResolved r;
  if (!dos_resolve(path, r, err)) return dos_fail(err);
  // A link counts only when its target is a directory inside the drive;
  // later lookups through the new current directory follow it the same way.
  if (!r.exists || !r.is_dir) return dos_fail(DOS_ENOPATH);
  if (dir_path_length(r) > kDirPathMax) return dos_fail(DOS_ENOPATH);
  std::string dir = r.dos.substr(2);
  std::memcpy(proc().st->cwd[r.drive], dir.c_str(), dir.size() + 1);
  dir_memo_keep(r);  // names in it are resolved from here on
  return 0;
}

int dos_rmdir(const char* path) {
  int err;
  if (fault_injected(FAULT_RMDIR, &err)) return dos_fail(err);
  // A subdirectory of the current directory in its first spelling (a walk
  // removing what it emptied): removed by its name in the remembered
  // directory. It is never the current directory itself, and the host
  // removes no link or file this way; whatever it refuses (another
  // spelling, a link, entries left) the full path below decides and reports.
  DosHere here;
  if (dos_spelling_here(path, here) && here.dir_fd >= 0 &&
      ::unlinkat(here.dir_fd, here.name.c_str(), AT_REMOVEDIR) == 0) {
    dir_memo_forget(here.drive, here.dos_path());
    return 0;
  }
  DosResolved r;
  if (!dos_resolve(path, r, err)) return dos_fail(err);
  if (!r.exists) return dos_fail(DOS_ENOENT);
  if (r.is_root) return dos_fail(DOS_EACCES);
  // A link is no directory to remove: neither it nor its target goes.
  if (r.is_link || !r.is_dir) return dos_fail(DOS_ENOENT);
  if (is_current_directory(r)) return dos_fail(DOS_ECURDIR);
  if (::rmdir(r.entry.c_str()) != 0) {
    // Entries DOS cannot see (names that are no 8.3 names) keep a
    // directory from being removed just like visible ones.
    if (errno == ENOTEMPTY || errno == EEXIST) return dos_fail(DOS_EACCES);
    return dos_fail(dos_error_from_host(errno));
  }
  dir_memo_forget(r.drive, r.dos.substr(2));
  return 0;
}

char* dos_getcwd(char* buf, int size) {
  if (!buf || size <= 0) {
    dos_fail(DOS_EINVAL);
    return nullptr;
  }
  const MachineState* st = proc().st;
  int drive = (int)st->current_drive;
  const char* cwd = st->cwd[drive];
  size_t n = strnlen(cwd, DOS_CWD_MAX);
  if (n + 3 > (size_t)size) {  // "X:", the path and its terminator
    dos_fail(DOS_ERANGE);
    return nullptr;
  }
  buf[0] = char('A' + drive);
  buf[1] = ':';
  std::memcpy(buf + 2, cwd, n);
  buf[n + 2] = 0;
  return buf;
}

int dos_get_drive(void) { return (int)proc().st->current_drive; }

void dos_set_drive(int drive) {
  // As DOS's select disk: a drive the machine does not have changes nothing.
  if (!dos_drive_root(drive).empty()) proc().st->current_drive = (uint32_t)drive;
}
