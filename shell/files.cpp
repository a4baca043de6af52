// DEL, REN, TYPE and ATTRIB.
#include <cstdio>

#include "platform/dos_dir.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "common/dos_names.h"
#include "shell/commands.h"
#include "shell/shell.h"

namespace {

// The file words and switches of a command; false (with the DOS message)
// for a switch not in `allowed`.
bool words_and_switches(const std::string& tail, const std::string& allowed, std::vector<std::string>& files,
                        std::string& switches) {
  // Files and switches may come in any order. With an empty `allowed`, as REN and TYPE pass, every
  // switch is refused.
  for (const auto& w : split_args(tail)) {
    if (w[0] != '/') {
      files.push_back(w);
      continue;
    }
    std::string s = upper(w);
    // The length is tested first, so a lone "/" never gets as far as its missing letter.
    if (s.size() != 2 || allowed.find(s[1]) == std::string::npos) {
      say(("Invalid switch - " + w).c_str());
      return false;
    }
    switches += s[1];
  }
  return true;
}

// After a true result the callers may use files[0] without a further check.
bool one_file(const std::vector<std::string>& files) {
  if (files.empty()) {
    say("Required parameter missing");
    return false;
  }
  if (files.size() > 1) {
    say("Too many parameters");
    return false;
  }
  return true;
}

// Expects the name without its directory. Only patterns that take in everything count: "A*.*" does
// not, so cmd_del asks nothing for it.
bool all_files(const std::string& name) {
  std::string n = upper(name);
  return n == "*.*" || n == "*" || n == "????????.???";
}

}  // namespace

void cmd_del(const std::string& tail) {
  std::vector<std::string> files;
  std::string switches;
  if (!words_and_switches(tail, "P", files, switches) || !one_file(files)) return;
  std::string spec = spec_of(files[0]), dir, name;
  split_path(spec, dir, name);
  // The question comes before the search, so it is asked even when the directory turns out to hold
  // nothing to delete.
  if (all_files(name) && !ask_yes_no("All files in directory will be deleted!\nAre you sure (Y/N)?")) return;
  // The names are complete before the first deletion, so the loop does not search a directory that
  // it is changing.
  std::vector<std::string> names = find_names(spec, DOS_A_RDONLY | DOS_A_ARCH);
  if (names.empty()) {
    say("File not found");
    return;
  }
  for (const auto& n : names) {
    std::string path = joined(dir, n);
    // With /P each file is asked about by its whole path, and a "no" skips that file alone.
    if (switches.find('P') != std::string::npos) {
      std::string full;
      full_path(path, full);
      if (!ask_yes_no((full + ",    Delete (Y/N)?").c_str())) continue;
    }
    // A file that cannot be deleted gets its message and the loop goes on with the next.
    if (dos_delete(path.c_str()) != 0) say("Access denied");
  }
}

void cmd_ren(const std::string& tail) {
  std::vector<std::string> files;
  std::string switches;
  if (!words_and_switches(tail, "", files, switches)) return;
  if (files.size() < 2) {
    say("Required parameter missing");
    return;
  }
  if (files.size() > 2) {
    say("Too many parameters");
    return;
  }
  // The new name may hold no drive or directory: both names are joined to the directory of the
  // first word, so a file stays where it is.
  if (files[1].find_first_of("\\:") != std::string::npos) {
    say("Invalid parameter");
    return;
  }
  std::string dir, name;
  split_path(files[0], dir, name);
  std::vector<std::string> names = find_names(files[0], DOS_A_RDONLY | DOS_A_ARCH);
  // No match and a failed rename share one message, given once after all names were tried. If two
  // files would both become X.TXT, the first is renamed and the second sets this flag.
  bool failed = names.empty();
  for (const auto& n : names) {
    std::string to = upper(apply_wildcards(n, files[1]));
    if (dos_rename(joined(dir, n).c_str(), joined(dir, to).c_str()) != 0) failed = true;
  }
  if (failed) say("Duplicate file name or file not found");
}

void cmd_type(const std::string& tail) {
  std::vector<std::string> files;
  std::string switches;
  if (!words_and_switches(tail, "", files, switches) || !one_file(files)) return;
  const std::string& path = files[0];
  if (has_wildcards(path)) {
    say("Invalid filename or file not found");
    return;
  }
  // Tested before the open, so that a directory gets "Access denied" whatever error opening it
  // would give.
  if (is_directory(path)) {
    say("Access denied");
    return;
  }
  DOSFILE* f = dos_fopen(path.c_str(), "rt");
  if (!f) {
    say(dos_errno() == DOS_EACCES ? "Access denied" : "File not found");
    return;
  }
  std::string chunk;
  // The character stays an int until the end test, because DOS_EOF must remain distinct from every
  // byte of the file.
  for (int c; (c = dos_fgetc(f)) != DOS_EOF;) {
    chunk += char(c);
    // Output goes in pieces of 512 characters, and Ctrl+C is looked for after each one, not after
    // each character. The piece is already empty when a break leaves the loop, so the last write
    // below adds nothing after "^C".
    if (chunk.size() >= 512) {
      out(chunk);
      chunk.clear();
      if (break_pressed()) {
        out("^C\n");
        break;
      }
    }
  }
  out(chunk);
  dos_fclose(f);
}

// With at least one attribute flag the matching files are changed and nothing is listed; without
// flags each file is shown with its attributes. Without a file word the specification starts from
// an empty string.
void cmd_attrib(const std::string& tail) {
  int set = 0, clear = 0;
  std::vector<std::string> files;
  for (const auto& w : split_args(tail)) {
    // Words like "+R" are taken first and gathered into the two masks. What still begins with a
    // slash, plus or minus after that is an error.
    if (dos_attrib_flag(w, set, clear)) continue;
    if (w[0] == '/' || w[0] == '+' || w[0] == '-') {
      say(("Invalid switch - " + w).c_str());
      return;
    }
    files.push_back(w);
  }
  if (files.size() > 1) {
    say("Too many parameters");
    return;
  }
  std::string spec = spec_of(files.empty() ? "" : files[0]), dir, name, full_dir;
  split_path(spec, dir, name);
  // The whole path serves the display and finds a bad drive early; the DOS calls below use the
  // directory as typed.
  if (!full_path(dir.empty() ? "." : dir + ".", full_dir)) {
    say_no_such_drive();
    return;
  }
  // Unlike DEL and REN, this search asks for hidden and system files too, since their attributes
  // are to be shown and cleared here.
  std::vector<std::string> names = find_names(spec, DOS_A_RDONLY | DOS_A_ARCH | DOS_A_HIDDEN | DOS_A_SYSTEM);
  if (names.empty()) {
    say(("File not found - " + spec).c_str());
    return;
  }
  for (const auto& n : names) {
    std::string path = joined(dir, n);
    int attr = dos_get_attributes(path.c_str());
    if (attr < 0) continue;
    if (set || clear) {
      // Clearing comes after setting, so it wins when both name the same attribute. A read-only,
      // archive file given +H -R becomes read-only, archive and hidden, then loses read-only. The
      // last mask keeps just the four attributes that ATTRIB deals with.
      int changed = ((attr | set) & ~clear) & (DOS_A_RDONLY | DOS_A_HIDDEN | DOS_A_SYSTEM | DOS_A_ARCH);
      if (dos_set_attributes(path.c_str(), changed) != 0) say("Access denied");
      continue;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%c  %c%c%c     %s", attr & DOS_A_ARCH ? 'A' : ' ', attr & DOS_A_SYSTEM ? 'S' : ' ',
                  attr & DOS_A_HIDDEN ? 'H' : ' ', attr & DOS_A_RDONLY ? 'R' : ' ', joined(full_dir, n).c_str());
    out_line(line);
  }
}
