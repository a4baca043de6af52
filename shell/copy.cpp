// COPY: files (wildcards, or A+B to join them) to a file or a directory.
//   COPY [/A|/B] source[+source...] [destination] [/V] [/Y]
// A copy of one file to another is byte for byte; joined files are text by
// default (each read up to its Ctrl-Z); /A and /B choose.
#include <cstdio>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "shell/commands.h"
#include "shell/shell.h"

namespace {

struct Source {
  std::string path;  // as the search found it: directory part as typed, then the name
  std::string name;
};

// Appends the bytes of `from` to the open handle; text stops at Ctrl-Z.
bool copy_bytes(const std::string& from, int to, bool text) {
  int in = dos_open(from.c_str(), DOS_O_RDONLY);
  if (in < 0) return false;
  char buf[4096];
  bool ok = true;
  for (int n; ok && (n = dos_read(in, buf, sizeof buf)) > 0;) {
    int keep = n;
    bool end = false;
    if (text)
      for (int i = 0; i < n; ++i)
        if (buf[i] == 0x1A) {
          keep = i;
          end = true;
          break;
        }
    ok = dos_write(to, buf, unsigned(keep)) == keep;
    if (end) break;
  }
  dos_close(in);
  return ok;
}

void copied(int count) {
  char line[40];
  std::snprintf(line, sizeof line, "%9d file(s) copied", count);
  out_line(line);
}

}  // namespace

void cmd_copy(const std::string& tail) {
  std::vector<std::string> words;
  bool text = false, binary = false;
  for (const auto& w : split_args(tail)) {
    std::string s = upper(w);
    if (s[0] != '/') {
      words.push_back(w);
    } else if (s == "/A") {
      text = true;
    } else if (s == "/B") {
      binary = true;
    } else if (s != "/V" && s != "/Y" && s != "/-Y") {
      say(("Invalid switch - " + w).c_str());
      return;
    }
  }
  if (words.empty()) {
    say("Required parameter missing");
    return;
  }
  if (words.size() > 2) {
    say("Too many parameters");
    return;
  }
  // The sources, joined by '+', each a file, a pattern or a directory.
  std::vector<std::string> specs;
  std::string w = words[0];
  for (size_t i = 0; i <= w.size();) {
    size_t j = w.find('+', i);
    if (j == std::string::npos) j = w.size();
    if (j > i) specs.push_back(w.substr(i, j - i));
    i = j + 1;
  }
  bool joining = specs.size() > 1;
  bool listed = joining;
  std::vector<Source> sources;
  for (const auto& raw : specs) {
    std::string spec = spec_of(raw), dir, name;
    split_path(spec, dir, name);
    if (has_wildcards(name)) listed = true;
    std::vector<std::string> names = find_names(spec, DOS_A_RDONLY | DOS_A_ARCH);
    if (names.empty()) {
      say(("File not found - " + raw).c_str());
      if (!joining) {
        copied(0);
        return;
      }
    }
    for (const auto& n : names) sources.push_back({joined(dir, n), n});
  }
  if (sources.empty()) {
    copied(0);
    return;
  }
  std::string dest = words.size() > 1 ? words[1] : ".";
  bool to_dir = dest.back() == '\\' || dest.back() == ':' || is_directory(dest);
  std::string dest_dir, dest_name;
  split_path(dest, dest_dir, dest_name);
  // Many files to one file name: they are joined into it.
  if (!to_dir && !has_wildcards(dest_name) && sources.size() > 1) joining = true;
  bool as_text = text || (joining && !binary);

  int count = 0;
  int joined_handle = -1;
  std::string joined_target;
  for (size_t i = 0; i < sources.size(); ++i) {
    const Source& s = sources[i];
    std::string target = to_dir ? joined(dest, s.name)
                         : has_wildcards(dest_name) ? joined(dest_dir, upper(apply_wildcards(s.name, dest_name)))
                                                    : dest;
    std::string from_full, to_full;
    full_path(s.path, from_full);
    full_path(target, to_full);
    if (listed) out_line(upper(s.path));
    if (joining && joined_handle >= 0) {
      if (from_full == joined_target) continue;  // the destination itself, already in place
      if (!copy_bytes(s.path, joined_handle, as_text)) say("File not found");
      continue;
    }
    if (from_full == to_full) {
      if (!joining) {
        say("File cannot be copied onto itself");
        continue;
      }
      // "COPY A+B A": the first file stays and the others are added to it.
      joined_handle = dos_open(target.c_str(), DOS_O_RDWR);
      if (joined_handle < 0 || dos_seek(joined_handle, 0, DOS_SEEK_END) < 0) {
        say("Access denied");
        return;
      }
      joined_target = to_full;
      ++count;
      continue;
    }
    int out_handle = dos_create(target.c_str());
    if (out_handle < 0) {
      say(dos_errno() == DOS_EACCES ? "Access denied" : "File creation error");
      continue;
    }
    bool ok = copy_bytes(s.path, out_handle, as_text);
    if (joining) {
      joined_handle = out_handle;
      joined_target = to_full;
      ++count;
      continue;
    }
    dos_close(out_handle);
    if (!ok) {
      say("Insufficient disk space");
      dos_delete(target.c_str());
      continue;
    }
    ++count;
  }
  if (joined_handle >= 0) dos_close(joined_handle);
  copied(count);
}
