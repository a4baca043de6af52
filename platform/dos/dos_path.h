// DOS paths on the machine's drives: drive X: is the host directory
// MACHINE/drives/x/. A path is resolved component by component against the
// host directories, matching names without case; a resolved path never
// leaves its drive's root (".." stops at the root, and a symbolic link whose
// target lies outside the drive is not followed).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// What a DOS path names on the host.
struct DosResolved {
  int drive = 0;            // 0 = A
  std::string dos;          // canonical form, upper case: "C:\DIR\NAME.EXT" ("C:\" for a root)
  std::string dos_dir;      // directory part without drive: "\DIR" ("\" for a root)
  std::string root;         // host path of the drive's root (symbolic links resolved)
  std::string parent;       // host directory that holds the entry (root for a root)
  std::string name;         // host name of the entry: the one found, or for a
                            // missing entry the new name (8.3-cut, upper case)
  std::string entry;        // parent/name: the directory entry itself (a link stays a link)
  std::string target;       // what a read or write reaches: entry, or a link's target
                            // inside the drive; "" when a link leads outside or nowhere
  bool is_root = false;
  bool exists = false;      // the entry exists (a symbolic link counts, whatever it points to)
  bool is_dir = false;      // target is a directory
  bool is_link = false;     // entry is a symbolic link
  bool name_valid = true;   // the last component is a usable 8.3 name (no wildcard, ...)
  uint64_t dev = 0, ino = 0;  // the host identity of target when looked up (0 for a root)
  int dir_fd = -1;          // a remembered directory's descriptor (dos_dir_memo.h), else -1
  int parent_fd = -1;       // the same of the parent, when it was remembered
};

// Resolves a DOS path whose directories exist; the last component may be
// missing (exists == false). False with dos_err DOS_ENOPATH when the drive
// or a directory on the way is missing (or is a file, or leads outside the
// drive), DOS_ENOENT for an empty path.
bool dos_resolve(const char* dos_path, DosResolved& out, int& dos_err);

// A name of the current directory as the services may use it without a
// resolution: a one-component name (no drive, no separator, not "." or
// "..") that is a valid 8.3 name, in a current directory this process has
// resolved before. `host` is the host path of its upper-case spelling,
// which a resolution picks first whenever it exists; a service that finds
// nothing there (another spelling, a link, a missing entry) must resolve
// the name fully, which then decides. Nothing is followed: the directory
// is the resolved one, and the last component is used as an entry.
struct DosHere {
  int drive = 0;
  int dir_fd = -1;       // the current directory's descriptor (-1: use host)
  std::string name;      // the upper-case spelling
  // The host entry of the upper-case spelling, filled only when the host
  // calls go by path (no descriptor, or a kernel without the *xattrat
  // calls): a cleaner asks for a name here twice for every file.
  std::string host;
  const DosResolved* dir = nullptr;  // the remembered current directory
  std::string host_path() const;     // the host entry, always
  std::string dos_path() const;      // "\DIR\NAME.EXT", without the drive
};
bool dos_spelling_here(const char* dos_path, DosHere& out);

// For the launcher: the host path of an EXISTING file (not a directory)
// named by a DOS path. False with dos_err DOS_ENOENT / DOS_ENOPATH /
// DOS_EACCES (a directory).
bool dos_host_path_of(const char* dos_path, std::string& host, int& dos_err);

// The host directory of drive `drive` (0 = A), "" when the machine has no
// such drive.
std::string dos_drive_root(int drive);

// ---- DOS names ----------------------------------------------------------

// Upper case of a-z only, as DOS folds names.
inline char dos_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
// A valid 8.3 name: 1-8 name characters, optionally "." and 1-3 extension
// characters, none of them a control, blank, wildcard, separator or one of
// "+,;=[]|<>"; host names with bytes of 128 and up do not count as DOS names.
bool dos_name_valid(std::string_view name);
// Cuts a name as DOS does: the name part to 8 characters, the extension to
// 3; the case stays as written. "longfilename.text" -> "longfile.tex".
std::string dos_name_cut(std::string_view name);
// The same into `out`, which keeps its storage.
void dos_name_cut_into(std::string_view name, std::string& out);
// Same DOS name: both cut to 8.3 and compared without case.
bool dos_name_equal(std::string_view a, std::string_view b);
// Finds the entry of host directory `dir` whose name is the DOS name `name`
// (cut to 8.3, without case); a host name that is no valid DOS name is
// found by its short name (short_names.h), never before a real name.
// When several host names fold to the same DOS name, the one that sorts
// first byte-wise wins. Returns the host name or "".
std::string dos_lookup(const std::string& dir, std::string_view name);

}  // namespace pc
