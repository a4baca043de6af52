// DOS path -> host path: drive, current directory, "." and "..", names
// matched without case, confinement to the drive's root.
#include "platform/dos/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos/dos_context.h"
#include "platform/dos/dos_dir_memo.h"
#include "platform/dos/short_names.h"
#include "platform/dos_error.h"
#include "platform/machine/machine.h"

namespace pc {
namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Characters DOS does not allow in a name (besides controls and the dot,
// which separates name and extension), as a table: every name a listing
// or a lookup sees is checked character by character.
struct ForbiddenChars {
  bool bad[256] = {};
  constexpr ForbiddenChars() {
    for (int c = 0; c < 256; c++) bad[c] = c < 0x20 || c >= 0x80;
    for (const char* p = " \"*+,/:;<=>?[\\]|"; *p; p++) bad[(unsigned char)*p] = true;
  }
};
constexpr ForbiddenChars kForbidden;

bool forbidden_char(unsigned char c) { return kForbidden.bad[c]; }

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = dos_upper(c);
  return r;
}

// realpath() as a string; "" when the path leads nowhere.
std::string real_path(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return "";
  return buf;
}

bool inside(const std::string& real, const std::string& root) {
  return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                          real[root.size()] == '/');
}

void split_into(std::string_view s, std::vector<std::string>& comps) {
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_sep(s[i])) i++;
    size_t j = i;
    while (j < s.size() && !is_sep(s[j])) j++;
    if (j > i) {
      std::string_view c = s.substr(i, j - i);
      if (c == "..") {
        if (!comps.empty()) comps.pop_back();  // never above the root
      } else if (c != ".") {
        comps.emplace_back(c);
      }
    }
    i = j;
  }
}

}  // namespace

bool dos_name_valid(std::string_view name) {
  // One pass: 1-8 name characters, then at most one dot and 1-3 more.
  size_t base = 0, ext = 0;
  bool dot = false;
  for (char ch : name) {
    if (ch == '.') {
      if (dot) return false;
      dot = true;
    } else if (forbidden_char((unsigned char)ch) || (dot ? ++ext > 3 : ++base > 8)) {
      return false;
    }
  }
  return base > 0 && (!dot || ext > 0);
}

void dos_name_cut_into(std::string_view name, std::string& out) {
  size_t dot = name.find('.');
  out.assign(name.substr(0, std::min<size_t>(dot, 8)));
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1);
    ext = ext.substr(0, std::min<size_t>(ext.find('.'), 3));
    if (!ext.empty()) out.append(1, '.').append(ext);
  }
}

std::string dos_name_cut(std::string_view name) {
  std::string r;
  dos_name_cut_into(name, r);
  return r;
}

bool dos_name_equal(std::string_view a, std::string_view b) {
  return upper(dos_name_cut(a)) == upper(dos_name_cut(b));
}

namespace {

// dos_lookup, also handing back the entry's lstat, so that resolving a path
// looks at each component once.
// With dir_fd >= 0 (a descriptor of `dir`) the upper-case spelling is
// looked at relative to it.
std::string lookup_entry(const std::string& dir, std::string_view name, struct stat& sb, int dir_fd = -1) {
  std::string key = upper(dos_name_cut(name));
  if (!dos_name_valid(key)) return "";
  // Of the host names that fold to the same DOS name the all-upper-case
  // spelling sorts first, so when it exists it is the answer without a
  // listing of the directory.
  if (dir_fd >= 0 ? ::fstatat(dir_fd, key.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0
                  : ::lstat((dir + "/" + key).c_str(), &sb) == 0)
    return key;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return "";
  std::string best;
  bool tilde = key.find('~') != std::string::npos;  // may be the short name of a long host name
  std::vector<std::string> all;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (tilde) all.emplace_back(n);
    if (!dos_name_valid(n) || upper(n) != key) continue;
    if (best.empty() || n < best) best = n;
  }
  ::closedir(d);
  if (best.empty() && tilde) best = short_name_host(all, key);
  if (!best.empty() && ::lstat((dir + "/" + best).c_str(), &sb) != 0) return "";  // vanished meanwhile
  return best;
}

}  // namespace

std::string dos_lookup(const std::string& dir, std::string_view name) {
  struct stat sb;
  return lookup_entry(dir, name, sb);
}

std::string dos_drive_root(int drive) {
  if (drive < 0 || drive >= DOS_DRIVES) return "";
  std::string root = proc().dir + "/drives/" + char('a' + drive);
  struct stat sb;
  if (::stat(root.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) return "";
  return root;
}

namespace {

// Fills `out` for the last component `last` of a path whose directories
// resolved to host directory `cur` (DOS form `dos_dir`, "" for the root).
// `cur_fd`: a descriptor of `cur` when it is a remembered directory, or -1.
void resolve_last(DosResolved& out, const std::string& cur, const std::string& dos_dir, const std::string& last,
                  int cur_fd = -1) {
  std::string drive_prefix = std::string(1, char('A' + out.drive)) + ":";
  out.dos_dir = dos_dir.empty() ? "\\" : dos_dir;
  out.parent = cur;
  out.parent_fd = cur_fd;
  std::string cut = dos_name_cut(last);
  out.name_valid = dos_name_valid(cut);
  struct stat sb;
  std::string found = out.name_valid ? lookup_entry(cur, last, sb, cur_fd) : "";
  // A new entry is named in upper case, as DOS stores names.
  out.name = found.empty() ? upper(cut) : found;
  out.entry = cur + "/" + out.name;
  out.dos = drive_prefix + dos_dir + "\\" + upper(dos_name_valid(out.name) ? out.name : cut);
  if (found.empty()) {
    out.target = out.entry;
    return;
  }
  out.exists = true;
  if (S_ISLNK(sb.st_mode)) {
    out.is_link = true;
    std::string real = real_path(out.entry);
    if (!real.empty() && inside(real, out.root) && ::stat(real.c_str(), &sb) == 0) {
      out.target = real;
      out.is_dir = S_ISDIR(sb.st_mode);
      out.dev = sb.st_dev;
      out.ino = sb.st_ino;
    }
  } else {
    out.target = out.entry;
    out.is_dir = S_ISDIR(sb.st_mode);
    out.dev = sb.st_dev;
    out.ino = sb.st_ino;
  }
}

// The current directory `here` of `drive`, from the memo or resolved now
// and remembered; nullptr when it does not resolve to a directory (the
// full resolution then reports why).
const DosResolved* current_dir(int drive, const std::string& here) {
  if (const DosResolved* d = dir_memo_find(drive, here)) return d;
  std::string full = std::string(1, char('A' + drive)) + ":" + here;
  DosResolved r;
  int err;
  if (here.empty() || !is_sep(here[0]) || !dos_resolve(full.c_str(), r, err) || !r.exists || !r.is_dir ||
      r.target.empty() || r.dos.compare(2, std::string::npos, here) != 0)
    return nullptr;
  dir_memo_keep(r);
  return dir_memo_find(drive, here);
}

// The DOS directory above `dir` ("\A\B" -> "\A", "\A" -> "\", "\" stays).
std::string dos_parent_dir(const std::string& dir) {
  size_t cut = dir.rfind('\\');
  return cut == 0 || cut == std::string::npos ? "\\" : dir.substr(0, cut);
}

// A name in the current directory, the current directory itself or its
// parent, resolved from the remembered current directory: only the last
// component is looked at. A one-component name other than ".." cannot leave
// the directory (a link among them is checked as in the full walk), and
// ".." is the textual parent, as in the full walk. False when the
// remembered directories do not cover the path.
bool resolve_here(std::string_view rest, DosResolved& out) {
  const char* cwd = proc().st->cwd[out.drive];
  std::string here(cwd, strnlen(cwd, DOS_CWD_MAX));
  if (rest == "..") {
    const DosResolved* up = dir_memo_find(out.drive, dos_parent_dir(here));
    if (!up) return false;
    out = *up;
    return true;
  }
  const DosResolved* d = current_dir(out.drive, here);
  if (!d) return false;
  if (rest.empty() || rest == ".") {
    out = *d;
    return true;
  }
  resolve_last(out, d->target, d->is_root ? std::string() : d->dos.substr(2), std::string(rest), d->dir_fd);
  return true;
}

}  // namespace

bool dos_spelling_here(const char* dos_path, DosHere& out) {
  std::string_view name = dos_path ? dos_path : "";
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '\\' || c == '/' || c == ':') return false;
  // The name cut to 8.3 and upper-cased, in the record's own string.
  std::string& key = out.name;
  dos_name_cut_into(name, key);
  for (char& c : key) c = dos_upper(c);
  if (!dos_name_valid(key)) return false;
  MachineState* st = proc().st;
  int drive = (int)st->current_drive;
  const char* cwd = st->cwd[drive];
  const DosResolved* d = dir_memo_find(drive, std::string(cwd, strnlen(cwd, DOS_CWD_MAX)));
  if (!d) return false;
  out.drive = drive;
  out.dir_fd = d->dir_fd;
  out.dir = d;
  out.host.clear();
  if (d->dir_fd < 0 || dos_ctx().xattr_at != 1) out.host = out.host_path();
  return true;
}

std::string DosHere::host_path() const { return dir->target + "/" + name; }

std::string DosHere::dos_path() const { return (dir->is_root ? std::string() : dir->dos.substr(2)) + "\\" + name; }

bool dos_resolve(const char* dos_path, DosResolved& out, int& dos_err) {
  out = DosResolved();
  if (!dos_path || !*dos_path) {
    dos_err = DOS_ENOENT;
    return false;
  }
  MachineState* st = proc().st;
  std::string_view rest = dos_path;
  int drive = (int)st->current_drive;
  if (rest.size() >= 2 && rest[1] == ':') {
    char l = dos_upper(rest[0]);
    if (l < 'A' || l > 'Z') {
      dos_err = DOS_ENOPATH;
      return false;
    }
    drive = l - 'A';
    rest.remove_prefix(2);
  }
  std::string& cached = dos_ctx().real_roots[drive];
  if (cached.empty()) {
    std::string host_root = dos_drive_root(drive);
    if (!host_root.empty()) cached = real_path(host_root);
  }
  const std::string root = cached;
  if (root.empty()) {
    dos_err = DOS_ENOPATH;
    return false;
  }
  out.drive = drive;
  out.root = root;
  if (rest.find_first_of("\\/") == std::string_view::npos) {
    if (resolve_here(rest, out)) return true;
    out = DosResolved();
    out.drive = drive;
    out.root = root;
  }

  std::vector<std::string> comps;
  if (rest.empty() || !is_sep(rest[0])) {
    const char* cwd = st->cwd[drive];
    split_into(std::string_view(cwd, strnlen(cwd, DOS_CWD_MAX)), comps);
  }
  split_into(rest, comps);

  std::string cur = root;
  std::string dos_dir;
  for (size_t i = 0; i + 1 < comps.size(); i++) {
    struct stat sb;
    std::string n = lookup_entry(cur, comps[i], sb);
    if (n.empty()) {
      dos_err = DOS_ENOPATH;
      return false;
    }
    std::string p = cur + "/" + n;
    if (S_ISLNK(sb.st_mode)) {
      std::string real = real_path(p);
      if (real.empty() || !inside(real, root) || ::stat(real.c_str(), &sb) != 0 ||
          !S_ISDIR(sb.st_mode)) {
        dos_err = DOS_ENOPATH;
        return false;
      }
      cur = real;
    } else if (S_ISDIR(sb.st_mode)) {
      cur = p;
    } else {
      dos_err = DOS_ENOPATH;
      return false;
    }
    dos_dir += "\\" + upper(dos_name_valid(n) ? n : dos_name_cut(comps[i]));  // a long name by its short one
  }

  if (comps.empty()) {
    out.dos_dir = "\\";
    out.parent = root;
    out.is_root = out.exists = out.is_dir = true;
    out.entry = out.target = root;
    out.dos = std::string(1, char('A' + drive)) + ":\\";
    return true;
  }
  resolve_last(out, cur, dos_dir, comps.back());
  return true;
}

bool dos_host_path_of(const char* dos_path, std::string& host, int& dos_err) {
  DosResolved r;
  if (!dos_resolve(dos_path, r, dos_err)) return false;
  if (!r.exists || r.target.empty()) {
    dos_err = DOS_ENOENT;
    return false;
  }
  if (r.is_dir) {
    dos_err = DOS_EACCES;
    return false;
  }
  host = r.target;
  return true;
}

}  // namespace pc
