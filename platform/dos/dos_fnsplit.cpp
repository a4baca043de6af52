// The DOS C library's text helpers for paths: the path split into drive,
// directory, name and extension, and the compare without case that folds
// only a-z.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/dos_dir.h"
#include "platform/dos/dos_path.h"

namespace {

// The library works on a copy of at most this many characters of the path.
constexpr size_t kMaxPath = 80;

// Copies at most size-1 characters and the terminator, when wanted.
void put_part(char* out, int size, std::string_view part) {
  if (!out) return;
  size_t n = std::min(part.size(), (size_t)size - 1);
  if (n) std::memcpy(out, part.data(), n);  // an empty part may have no data at all
  out[n] = 0;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

int fold(char c) { return (unsigned char)pc::dos_upper(c); }

}  // namespace

int dos_fnsplit(const char* path, char* drive, char* dir, char* name, char* ext) {
  std::string_view p = path ? path : "";
  while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
  p = p.substr(0, kMaxPath);

  int flags = 0;
  std::string_view drv;
  if (p.size() >= 2 && p[1] == ':') {
    drv = p.substr(0, 2);
    p.remove_prefix(2);
    flags |= DOS_FS_DRIVE;
  }
  size_t sep = p.size();
  while (sep > 0 && !is_sep(p[sep - 1])) sep--;
  std::string_view dir_part = p.substr(0, sep);
  std::string_view file = p.substr(sep);
  // "." and ".." at the end name directories, not a file with an extension.
  if (file == "." || file == "..") {
    dir_part = p;
    file = {};
  }
  size_t dot = file.rfind('.');
  std::string_view name_part = file.substr(0, dot);
  std::string_view ext_part = dot == std::string_view::npos ? std::string_view() : file.substr(dot);

  if (!dir_part.empty()) flags |= DOS_FS_DIRECTORY;
  if (!name_part.empty()) flags |= DOS_FS_FILENAME;
  if (dot != std::string_view::npos) flags |= DOS_FS_EXTENSION;
  if (file.find_first_of("*?") != std::string_view::npos) flags |= DOS_FS_WILDCARDS;

  put_part(drive, DOS_MAXDRIVE, drv);
  put_part(dir, DOS_MAXDIR, dir_part);
  put_part(name, DOS_MAXFILE, name_part);
  put_part(ext, DOS_MAXEXT, ext_part);
  return flags;
}

int dos_stricmp(const char* a, const char* b) {
  for (;; a++, b++) {
    int ca = fold(*a), cb = fold(*b);
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int dos_strnicmp(const char* a, const char* b, unsigned n) {
  for (; n > 0; n--, a++, b++) {
    int ca = fold(*a), cb = fold(*b);
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}
