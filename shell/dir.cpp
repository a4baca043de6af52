// DIR: the DOS 6 listing of a directory. Each entry shows its 8.3 name and
// extension, its size or <DIR>, and its date and time; then the count, the
// bytes, and the bytes free on the drive.
//   DIR [drive:][path][name] [/P] [/W] [/A[[:]attributes]] [/S] [/B]
#include <cstdio>

#include "platform/dos_dir.h"
#include "platform/dos_disk.h"
#include "platform/dos_file.h"
#include "shell/commands.h"
#include "shell/shell.h"

namespace {

// The switches of one DIR command, set by cmd_dir and only read afterwards. Without /A nothing is
// required and hidden and system entries are left out; /A replaces both masks.
struct DirOptions {
  bool wide = false, pause = false, bare = false, sub = false;
  int must = 0, must_not = DOS_A_HIDDEN | DOS_A_SYSTEM;  // attributes an entry must have / lack
};

// The count in files covers every listed entry, directories too, while bytes adds up only what is
// not a directory. list keeps one for its own directory and adds it to the one for the whole run.
struct Totals {
  unsigned long long files = 0, bytes = 0;
};

// Kept outside the functions because the count runs on across the directories of /S; cmd_dir sets
// it back to 0 for each command.
int g_lines = 0;      // lines shown since the last pause (/P)
// Once true, show prints nothing more and list enters no further subdirectory, so the callers need
// no checks of their own after each line.
bool g_broken = false; // Ctrl+C stopped the listing

// The listing goes out line by line through here, so that Ctrl+C and /P work at any point of it.
// The "^C" appears once, since later calls return at the first test.
void show(const DirOptions& o, const std::string& line) {
  if (g_broken) return;
  if (break_pressed()) {
    out_line("^C");
    g_broken = true;
    return;
  }
  out_line(line);
  // The counter moves only with /P. After the 23rd line the user is asked for a key, and a false
  // answer ends the listing just as Ctrl+C does.
  if (o.pause && ++g_lines >= 23) {
    g_broken = !pause_for_key();
    g_lines = 0;
  }
}

// Both masks start from zero, so a plain /A shows hidden and system entries too. A minus holds for
// the next letter only: "D-H" puts the directory bit in must and the hidden bit in must_not. On an
// unknown letter the options stay half changed, and cmd_dir gives up the command.
bool parse_attributes(const std::string& letters, DirOptions& o) {
  o.must = 0;
  o.must_not = 0;
  bool negate = false;
  for (char c : upper(letters)) {
    if (c == '-') {
      negate = true;
      continue;
    }
    int bit = c == 'D' ? DOS_A_DIREC : c == 'R' ? DOS_A_RDONLY : c == 'H' ? DOS_A_HIDDEN : c == 'S' ? DOS_A_SYSTEM
            : c == 'A' ? DOS_A_ARCH : -1;
    if (bit < 0) return false;
    (negate ? o.must_not : o.must) |= bit;
    negate = false;
  }
  return true;
}

std::string entry_line(const DosFindRecord& rec) {
  std::string name = rec.name, ext;
  size_t dot = name.find('.');
  // A dot in first place does not split the name, so "." and ".." stay whole in the name column.
  if (dot != std::string::npos && dot > 0) {
    ext = name.substr(dot + 1);
    name = name.substr(0, dot);
  }
  // DOS packs the time as hour, minute and seconds from the top bit down. 27520 gives 27520 >> 11
  // = 13 and (27520 >> 5) & 63 = 28, shown as " 1:28p".
  int hour = rec.time >> 11, minute = (rec.time >> 5) & 63;
  char size[20];
  std::snprintf(size, sizeof size, "%14s", with_commas(rec.size).c_str());
  char line[80];
  // The <DIR> text is 14 characters wide like the size, which keeps the dates in one column. Years
  // count from 1980 and show two digits: 20 gives (20 + 80) % 100 = 00. Hours 0 and 12 both show
  // as 12, with "a" and "p".
  std::snprintf(line, sizeof line, "%-8s %-3s%s %02d-%02d-%02d  %2d:%02d%c", name.c_str(), ext.c_str(),
                (rec.attrib & DOS_A_DIREC) ? " <DIR>        " : size, (rec.date >> 5) & 15, rec.date & 31,
                ((rec.date >> 9) + 80) % 100, hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? 'a' : 'p');
  return line;
}

std::string count_line(const Totals& t) {
  char line[80];
  std::snprintf(line, sizeof line, "%9llu file(s)%15s bytes", t.files, with_commas(t.bytes).c_str());
  return line;
}

// Lists the entries of `dir` (a whole path) that `name` matches; adds them
// to `all`. With /S, then the subdirectories.
void list(const std::string& dir, const std::string& name, const DirOptions& o, Totals& all) {
  std::string pattern = joined(dir, name);
  // The matches are gathered before anything is shown, because the heading depends on whether
  // there are any.
  std::vector<DosFindRecord> found;
  DosFindRecord rec;
  // A DOS search gives ordinary files in any case and these kinds only on request. All are asked
  // for here, and the masks of the options then choose.
  int mask = DOS_A_DIREC | DOS_A_HIDDEN | DOS_A_SYSTEM;
  for (int r = dos_find_first(pattern.c_str(), mask, &rec); r == 0; r = dos_find_next(&rec))
    if ((rec.attrib & o.must) == o.must && (rec.attrib & o.must_not) == 0) found.push_back(rec);

  Totals here;
  // With /S a directory without a match is passed over in silence; without /S the heading comes
  // even when nothing follows it.
  if (!found.empty() || !o.sub) {
    if (!o.bare) {
      // The total does not yet include this directory, so the blank line only parts it from an
      // earlier one that had entries.
      if (o.sub && all.files > 0) show(o, "");
      show(o, " Directory of " + dir);
      show(o, "");
    }
    std::string row;
    int in_row = 0;
    for (const auto& f : found) {
      std::string n = f.name;
      bool is_dir = f.attrib & DOS_A_DIREC;
      if (o.bare) {
        if (n != "." && n != "..") show(o, o.sub ? joined(dir, n) : n);
      } else if (o.wide) {
        std::string cell = is_dir ? "[" + n + "]" : n;
        // Cells are 16 columns wide, five to a row. A bracketed 8.3 name takes at most 14, so once
        // the blanks at the end are cut a full row ends by column 78.
        row += cell + std::string(cell.size() < 16 ? 16 - cell.size() : 1, ' ');
        if (++in_row == 5) {
          show(o, row.substr(0, row.find_last_not_of(' ') + 1));
          row.clear();
          in_row = 0;
        }
      } else {
        show(o, entry_line(f));
      }
      ++here.files;
      if (!is_dir) here.bytes += f.size;
    }
    if (!row.empty()) show(o, row.substr(0, row.find_last_not_of(' ') + 1));
    if (!o.bare && !found.empty()) show(o, count_line(here));
  }
  all.files += here.files;
  all.bytes += here.bytes;
  if (!o.sub) return;
  DosFindRecord sub;
  std::vector<std::string> dirs;
  // A second search with "*.*" is needed because the name asked for, such as *.TXT, need not match
  // the subdirectories. Leaving out "." and ".." keeps the recursion from running in circles. The
  // names are collected first, so this search has ended before list calls itself.
  for (int r = dos_find_first(joined(dir, "*.*").c_str(), DOS_A_DIREC | DOS_A_HIDDEN | DOS_A_SYSTEM, &sub); r == 0;
       r = dos_find_next(&sub))
    if ((sub.attrib & DOS_A_DIREC) && std::string(sub.name) != "." && std::string(sub.name) != "..")
      dirs.push_back(sub.name);
  for (const auto& d : dirs)
    if (!g_broken) list(joined(dir, d), name, o, all);
}

}  // namespace

void cmd_dir(const std::string& tail) {
  DirOptions o;
  std::vector<std::string> files;
  for (const auto& w : split_args(tail)) {
    if (w[0] != '/') {
      files.push_back(w);
      continue;
    }
    std::string s = upper(w);
    // A switch is a slash and one letter, so "/WX" is refused; only /A may be longer, and its
    // parser decides instead.
    bool ok = s.size() == 2;
    switch (s.size() > 1 ? s[1] : 0) {
      case 'W': o.wide = true; break;
      case 'P': o.pause = true; break;
      case 'B': o.bare = true; break;
      case 'S': o.sub = true; break;
      case 'A': ok = parse_attributes(s.substr(s.size() > 2 && s[2] == ':' ? 3 : 2), o); break;
      default: ok = false; break;
    }
    if (!ok) {
      say(("Invalid switch - " + w).c_str());
      return;
    }
  }
  if (files.size() > 1) {
    say("Too many parameters");
    return;
  }
  std::string spec = spec_of(files.empty() ? "" : files[0]), dir, name, full_dir;
  split_path(spec, dir, name);
  // "DIR NAME" lists NAME.* as DOS does.
  if (name.find('.') == std::string::npos) name += ".*";
  // The added dot names the directory itself, and an empty directory part becomes ".", the current
  // one.
  if (!full_path(dir.empty() ? "." : dir + ".", full_dir)) {
    say_no_such_drive();
    return;
  }
  if (!is_directory(full_dir)) {
    say("Path not found");
    return;
  }
  int drive = full_dir[0] - 'A';
  g_lines = 0;
  g_broken = false;
  if (!o.bare) {
    show(o, "");
    show(o, std::string(" Volume in drive ") + char('A' + drive) + " has no label");
  }
  Totals all;
  list(full_dir, upper(name), o, all);
  // The count spans all directories, so with /S the message comes only if none had a match. /B
  // then prints nothing at all.
  if (all.files == 0) {
    if (o.bare) return;
    if (o.sub) show(o, "");
    show(o, "File not found");
    return;
  }
  if (o.bare) return;
  if (o.sub) {
    show(o, "");
    show(o, "Total files listed:");
    show(o, count_line(all));
  }
  long long free_bytes = dos_disk_free(drive);
  char line[80];
  // The width of 32 is that of count_line up to its number, 9 + 8 + 15, so the two byte figures
  // end in the same column. A negative result is shown as 0.
  std::snprintf(line, sizeof line, "%32s bytes free", with_commas(free_bytes < 0 ? 0 : free_bytes).c_str());
  show(o, line);
}
