// DOS path -> host path: drive, current directory, "." and "..", names
// matched without case, confinement to the drive's root.
#include "platform/dos/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos/dos_context.h"
#include "platform/dos/short_names.h"
#include "platform/dos_error.h"
#include "platform/machine/machine.h"

namespace pc {
namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Characters DOS does not allow in a name (besides controls and the dot,
// which separates name and extension).
bool forbidden_char(unsigned char c) {
  return c < 0x20 || c >= 0x80 || std::strchr(" \"*+,/:;<=>?[\\]|", c) != nullptr;
}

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

char dos_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool dos_name_valid(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (forbidden_char((unsigned char)c) || c == '.') return false;
  for (char c : ext)
    if (forbidden_char((unsigned char)c) || c == '.') return false;
  return true;
}

std::string dos_name_cut(std::string_view name) {
  size_t dot = name.find('.');
  std::string r(name.substr(0, std::min<size_t>(dot, 8)));
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1);
    ext = ext.substr(0, std::min<size_t>(ext.find('.'), 3));
    if (!ext.empty()) r += "." + std::string(ext);
  }
  return r;
}

bool dos_name_equal(std::string_view a, std::string_view b) {
  return upper(dos_name_cut(a)) == upper(dos_name_cut(b));
}

namespace {

// dos_lookup, also handing back the entry's lstat, so that resolving a path
// looks at each component once.
std::string lookup_entry(const std::string& dir, std::string_view name, struct stat& sb) {
  std::string key = upper(dos_name_cut(name));
  if (!dos_name_valid(key)) return "";
  // Of the host names that fold to the same DOS name the all-upper-case
  // spelling sorts first, so when it exists it is the answer without a
  // listing of the directory.
  if (::lstat((dir + "/" + key).c_str(), &sb) == 0) return key;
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

  std::vector<std::string> comps;
  if (rest.empty() || !is_sep(rest[0])) {
    const char* cwd = st->cwd[drive];
    split_into(std::string_view(cwd, strnlen(cwd, DOS_CWD_MAX)), comps);
  }
  split_into(rest, comps);

  out.drive = drive;
  out.root = root;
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

  std::string drive_prefix = std::string(1, char('A' + drive)) + ":";
  out.dos_dir = dos_dir.empty() ? "\\" : dos_dir;
  out.parent = cur;
  if (comps.empty()) {
    out.is_root = out.exists = out.is_dir = true;
    out.entry = out.target = root;
    out.dos = drive_prefix + "\\";
    return true;
  }

  const std::string& last = comps.back();
  std::string cut = dos_name_cut(last);
  out.name_valid = dos_name_valid(cut);
  struct stat sb;
  std::string found = out.name_valid ? lookup_entry(cur, last, sb) : "";
  // A new entry is named in upper case, as DOS stores names.
  out.name = found.empty() ? upper(cut) : found;
  out.entry = cur + "/" + out.name;
  out.dos = drive_prefix + dos_dir + "\\" + upper(dos_name_valid(out.name) ? out.name : cut);
  if (found.empty()) {
    out.target = out.entry;
    return true;
  }
  out.exists = true;
  if (S_ISLNK(sb.st_mode)) {
    out.is_link = true;
    std::string real = real_path(out.entry);
    if (!real.empty() && inside(real, root) && ::stat(real.c_str(), &sb) == 0) {
      out.target = real;
      out.is_dir = S_ISDIR(sb.st_mode);
    }
  } else {
    out.target = out.entry;
    out.is_dir = S_ISDIR(sb.st_mode);
  }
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
