// Words, names and paths as the interpreter reads them.
#include <cstring>

#include "platform/dos_dir.h"
#include "platform/dos_disk.h"
#include "platform/dos_file.h"
#include "common/dos_names.h"
#include "shell/shell.h"

// Changes only the letters a to z, so digits, punctuation and bytes above 127 pass through as they
// are.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// A word is stored only when it holds something, so a run of separators never yields an empty
// word: "A.TXT, /S/P" gives "A.TXT", "/S" and "/P".
std::vector<std::string> split_args(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char c : tail) {
    if (std::strchr(" \t,;=", c)) {
      flush();
    } else if (c == '/') {
      flush();
      word.assign(1, '/');
    } else {
      word += c;
    }
  }
  flush();
  return words;
}

void split_path(const std::string& path, std::string& dir, std::string& name) {
  // The separator stays with the directory part, so dir + name is the path again and "C:A.TXT"
  // splits into "C:" and "A.TXT".
  size_t cut = path.find_last_of("\\:");
  if (cut == std::string::npos) {
    dir.clear();
    name = path;
  } else {
    dir = path.substr(0, cut + 1);
    name = path.substr(cut + 1);
  }
}

bool has_wildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// `out` is set only on success; a bad drive letter, a drive that does not exist or a failed
// directory query returns false first.
bool full_path(const std::string& path, std::string& out) {
  std::string p = upper(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  int drive = dos_get_drive();
  if (p.size() >= 2 && p[1] == ':') {
    if (p[0] < 'A' || p[0] > 'Z') return false;
    drive = p[0] - 'A';
    p = p.substr(2);
  }
  if (!dos_drive_exists(drive)) return false;
  // A path without a leading backslash starts at the current directory of its own drive, so that
  // drive is made current for the query. The caller's drive is restored before the result is
  // tested, so a failure leaves it unchanged too.
  if (p.empty() || p[0] != '\\') {
    int current = dos_get_drive();
    dos_set_drive(drive);
    char cwd[80];
    bool ok = dos_getcwd(cwd, sizeof cwd) != nullptr;
    dos_set_drive(current);
    if (!ok) return false;
    // Skips the "C:" of the directory: in C:\GAMES, "A.TXT" becomes "\GAMES\A.TXT".
    p = std::string(cwd + 2) + "\\" + p;
  }
  out = dos_full_path_of(drive, p);
  return true;
}

bool is_directory(const std::string& path) {
  std::string full;
  if (!full_path(path, full)) return false;
  if (full.size() == 3) return true;  // a root
  int attr = dos_get_attributes(full.c_str());
  return attr >= 0 && (attr & DOS_A_DIREC);
}

std::string with_commas(unsigned long long n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
    // with six left and one with three left. The test on i keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

namespace {

// One part (name or extension) renamed by its pattern part.
std::string apply_part(const std::string& part, const std::string& pattern) {
  // Pattern and part advance together by position: a letter replaces, '?' keeps the character
  // there, if any, and '*' keeps the rest and ends. "REPORT" under "A?C*" becomes "AECORT".
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      if (i < part.size()) out += part.substr(i);
      break;
    }
    if (pattern[i] == '?') {
      if (i < part.size()) out += part[i];
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

std::string apply_wildcards(const std::string& name, const std::string& pattern) {
  size_t nd = name.find('.'), pd = pattern.find('.');
  std::string base = apply_part(name.substr(0, nd), pattern.substr(0, pd));
  // A pattern without a dot drops the extension: "NEW" turns "A.TXT" into "NEW".
  if (pd == std::string::npos) return base;
  std::string ext = apply_part(nd == std::string::npos ? "" : name.substr(nd + 1), pattern.substr(pd + 1));
  return ext.empty() ? base : base + "." + ext;
}

std::string joined(const std::string& dir, const std::string& name) {
  // No backslash follows a bare "C:", since that would turn the drive's current directory into its
  // root.
  if (dir.empty() || dir.back() == '\\' || dir.back() == ':') return dir + name;
  return dir + "\\" + name;
}

std::string spec_of(const std::string& arg) {
  if (arg.empty()) return "*.*";
  char last = arg.back();
  if (last == '\\' || last == ':' || (!has_wildcards(arg) && is_directory(arg))) return joined(arg, "*.*");
  return arg;
}

std::vector<std::string> find_names(const std::string& pattern, int attrib) {
  std::vector<std::string> names;
  DosFindRecord rec;
  // Any nonzero result ends the list, so a failed search and one without matches both come back
  // empty.
  for (int r = dos_find_first(pattern.c_str(), attrib, &rec); r == 0; r = dos_find_next(&rec)) names.push_back(rec.name);
  return names;
}
