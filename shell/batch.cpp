// Batch files: their lines run one after the other with the interpreter's
// current directory and environment; %0-%9 and %NAME% are replaced, '@'
// and ECHO OFF keep lines from being shown, GOTO, IF, FOR, SHIFT and CALL
// steer them. Ctrl+C between lines asks whether to stop.
#include "platform/dos_command.h"
#include "platform/dos_dir.h"
#include "platform/dos_env.h"
#include "platform/dos_file.h"
#include "shell/shell.h"

namespace {

struct BatchFile {
  std::string path;
  std::vector<std::string> lines;
  size_t next = 0;
  std::vector<std::string> params;  // %0 first
  size_t shift = 0;
};

// How deep CALLs go: each one holds its file's lines, and a batch file that
// calls itself without end runs out of memory as on a PC, with a message.
constexpr size_t kMaxCallDepth = 64;

// The running batch files, the innermost (the one CALLed last) at the back.
std::vector<BatchFile> g_batches;
// Ctrl+C ended the batch job: every batch file stops.
bool g_terminate = false;
bool g_in_for = false;

// The lines of a batch file. As DOS reads them, a line counts up to its
// first 127 characters; the rest of an overlong line is dropped, never run
// as a line of its own.
bool load(const std::string& path, std::vector<std::string>& lines) {
  DOSFILE* f = dos_fopen(path.c_str(), "rt");
  if (!f) return false;
  std::string line;
  bool any = false;
  for (int c; (c = dos_fgetc(f)) != DOS_EOF;) {
    any = true;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      any = false;
    } else if (c != '\r' && line.size() < LINE_MAX) {
      line += char(c);
    }
  }
  if (any) lines.push_back(line);
  dos_fclose(f);
  return true;
}

std::string expand(const std::string& line, const BatchFile& b) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    if (i + 1 >= line.size()) break;
    char c = line[i + 1];
    if (c == '%') {
      out += '%';
      ++i;
    } else if (c >= '0' && c <= '9') {
      size_t n = b.shift + size_t(c - '0');
      if (n < b.params.size()) out += b.params[n];
      ++i;
    } else {
      size_t close = line.find('%', i + 1);
      if (close == std::string::npos) continue;  // a lone '%' is dropped
      const char* value = dos_getenv(upper(line.substr(i + 1, close - i - 1)).c_str());
      if (value) out += value;
      i = close;
    }
  }
  return out;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The label of a ":LABEL" line, upper case, 8 characters significant.
std::string label_of(const std::string& text) {
  std::string t = trim(text);
  size_t colon = t.find_first_not_of(':');
  if (colon == std::string::npos) return "";
  std::string name = upper(t.substr(colon));
  name = name.substr(0, name.find_first_of(" \t"));
  return name.substr(0, 8);
}

// Runs the lines of the batch file at `depth` (1-based) until it ends or
// another replaces it.
void run_frames(size_t depth) {
  while (g_batches.size() >= depth && !g_exit && !g_terminate) {
    if (break_pressed()) batch_break();
    if (g_terminate) break;
    BatchFile& b = g_batches[depth - 1];
    if (b.next >= b.lines.size()) break;
    std::string raw = b.lines[b.next++];
    std::string line = trim(expand(raw, b));
    if (line.empty() || line[0] == ':') continue;
    bool quiet = line[0] == '@';
    if (quiet) line = trim(line.substr(1));
    if (line.empty()) continue;
    if (g_echo && !quiet) {
      out("\n" + prompt_text());
      out_line(line);
    }
    dos_note_command(line.c_str(), b.path.c_str());
    run_line(line);
  }
  if (g_batches.size() >= depth) g_batches.resize(depth - 1);
}

}  // namespace

std::vector<std::string> batch_params(const std::string& name, const std::string& tail) {
  std::vector<std::string> params = {name};
  std::string word;
  for (char c : tail + " ") {
    if (c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=') {
      if (!word.empty()) params.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return params;
}

bool in_batch() { return !g_batches.empty(); }

void batch_break() {
  if (!g_batches.empty() && ask_yes_no("Terminate batch job (Y/N)? ")) g_terminate = true;
}

void run_batch(const std::string& path, const std::vector<std::string>& params, bool call) {
  BatchFile b;
  b.path = path;
  b.params = params;
  if (!load(path, b.lines)) {
    say("Batch file missing");
    return;
  }
  if (!call && !g_batches.empty()) {
    // Started from a batch file without CALL: it takes the place of the
    // running one, whose loop goes on with the new lines.
    g_batches.back() = b;
    return;
  }
  bool echo_before = g_batches.empty() ? g_echo : true;
  if (g_batches.size() >= kMaxCallDepth) {
    say("Insufficient memory");
    g_terminate = true;  // the whole batch job ends, as DOS ends it
    return;
  }
  g_batches.push_back(b);
  size_t depth = g_batches.size();
  run_frames(depth);
  if (g_batches.empty()) {
    // The batch job is over: echo is as it was at the prompt.
    g_terminate = false;
    g_echo = echo_before;
  }
}

void cmd_goto(const std::string& tail) {
  if (g_batches.empty()) return;
  BatchFile& b = g_batches.back();
  std::string want = label_of(trim(tail).empty() ? "" : ":" + trim(tail));
  for (size_t i = 0; i < b.lines.size() && !want.empty(); ++i) {
    std::string t = trim(b.lines[i]);
    if (!t.empty() && t[0] == ':' && label_of(t) == want) {
      b.next = i + 1;
      return;
    }
  }
  say("Label not found");
  b.next = b.lines.size();
}

void cmd_shift(const std::string&) {
  if (!g_batches.empty()) ++g_batches.back().shift;
}

namespace {

// "WORD rest" -> "WORD" and "rest"; the word's case as written.
std::string first_word(const std::string& s, std::string& rest) {
  std::string t = trim(s);
  size_t end = t.find_first_of(" \t");
  rest = end == std::string::npos ? "" : trim(t.substr(end));
  return t.substr(0, end);
}

bool exists_pattern(const std::string& pattern) {
  if (!has_wildcards(pattern)) return dos_exists(pattern.c_str()) && !is_directory(pattern);
  DosFindRecord rec;
  return dos_find_first(pattern.c_str(), DOS_A_RDONLY | DOS_A_ARCH, &rec) == 0;
}

}  // namespace

void cmd_if(const std::string& tail) {
  std::string rest;
  std::string word = first_word(tail, rest);
  bool negate = upper(word) == "NOT";
  if (negate) word = first_word(rest, rest);
  bool cond = false;
  std::string kind = upper(word);
  if (kind == "ERRORLEVEL" || kind == "EXIST") {
    std::string arg = first_word(rest, rest);
    if (arg.empty() || rest.empty()) {
      say("Syntax error");
      return;
    }
    if (kind == "EXIST") {
      cond = exists_pattern(arg);
    } else {
      if (arg.find_first_not_of("0123456789") != std::string::npos) {
        say("Syntax error");
        return;
      }
      cond = g_errorlevel >= std::stoi(arg.substr(0, 5));
    }
  } else {
    // string1==string2 command: the strings compared as written.
    std::string t = trim(negate ? word + " " + rest : tail);
    size_t eq = t.find("==");
    if (eq == std::string::npos) {
      say("Syntax error");
      return;
    }
    std::string left = trim(t.substr(0, eq));
    std::string after = trim(t.substr(eq + 2));
    size_t end = after.find_first_of(" \t");
    std::string right = after.substr(0, end);
    rest = end == std::string::npos ? "" : trim(after.substr(end));
    if (rest.empty()) {
      say("Syntax error");
      return;
    }
    cond = left == right;
  }
  if (cond != negate) run_line(rest);
}

void cmd_for(const std::string& tail) {
  std::string t = trim(tail);
  std::string rest;
  std::string var = first_word(t, rest);
  std::string in = first_word(rest, rest);
  size_t open = rest.find('('), close = rest.find(')');
  if (var.size() != 2 || var[0] != '%' || upper(in) != "IN" || open != 0 || close == std::string::npos) {
    say("Syntax error");
    return;
  }
  std::string set = rest.substr(1, close - 1);
  std::string after = trim(rest.substr(close + 1));
  std::string command;
  std::string doword = first_word(after, command);
  if (upper(doword) != "DO" || command.empty()) {
    say("Syntax error");
    return;
  }
  if (g_in_for) {
    say("FOR cannot be nested");
    return;
  }
  std::vector<std::string> items;
  std::string item;
  for (char c : set + " ") {
    if (c == ' ' || c == '\t' || c == ',' || c == ';') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  g_in_for = true;
  for (const auto& it : items) {
    std::vector<std::string> values;
    if (has_wildcards(it)) {
      std::string dir, name;
      split_path(it, dir, name);
      DosFindRecord rec;
      for (int r = dos_find_first(it.c_str(), DOS_A_RDONLY | DOS_A_ARCH, &rec); r == 0; r = dos_find_next(&rec))
        values.push_back(dir + rec.name);
    } else {
      values.push_back(it);
    }
    for (const auto& v : values) {
      std::string line;
      for (size_t i = 0; i < command.size(); ++i) {
        if (command.compare(i, 2, var) == 0) {
          line += v;
          ++i;
        } else {
          line += command[i];
        }
      }
      if (g_exit || g_terminate) break;
      run_line(line);
    }
  }
  g_in_for = false;
}

void cmd_call(const std::string& tail) {
  std::string rest;
  std::string name = first_word(tail, rest);
  if (name.empty()) return;
  if (InternalCommand fn = internal_command(upper(name))) {
    fn(rest.empty() ? "" : " " + rest);
    return;
  }
  if (!run_program_named(name, rest.empty() ? "" : " " + rest, true)) say("Bad command or file name");
}
