// Finding and starting programs as DOS does: NAME.COM, NAME.EXE, NAME.BAT
// in the current directory, then in each directory of PATH; a name with a
// directory is looked for there only.
#include "platform/dos_env.h"
#include "platform/dos_file.h"
#include "platform/dos_process.h"
#include "platform/program.h"
#include "platform/restart.h"
#include "shell/shell.h"

namespace {

bool is_file(const std::string& path) {
  int attr = dos_get_attributes(path.c_str());
  return attr >= 0 && !(attr & DOS_A_DIREC);
}

// The program file NAME stands for, or "".
std::string find_program(const std::string& name) {
  std::string dir, base;
  split_path(name, dir, base);
  base = upper(base);
  if (base.empty() || has_wildcards(base)) return "";
  std::vector<std::string> candidates;
  size_t dot = base.find('.');
  if (dot == std::string::npos) {
    for (const char* ext : {".COM", ".EXE", ".BAT"}) candidates.push_back(base + ext);
  } else {
    std::string ext = base.substr(dot);
    if (ext != ".COM" && ext != ".EXE" && ext != ".BAT") return "";
    candidates.push_back(base);
  }
  std::vector<std::string> dirs = {dir};
  const char* path = dos_getenv("PATH");
  if (dir.empty() && path) {
    std::string p = path;
    for (size_t i = 0; i <= p.size();) {
      size_t j = p.find(';', i);
      if (j == std::string::npos) j = p.size();
      if (j > i) dirs.push_back(p.substr(i, j - i));
      i = j + 1;
    }
  }
  for (const auto& d : dirs)
    for (const auto& c : candidates)
      if (is_file(joined(d, c))) return joined(d, c);
  return "";
}

// A program's words: blanks separate, double quotes group.
std::vector<std::string> program_words(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, have = false;
  for (char c : tail) {
    if (c == '"') {
      quoted = !quoted;
      have = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (have) words.push_back(word);
      word.clear();
      have = false;
    } else {
      word += c;
      have = true;
    }
  }
  if (have) words.push_back(word);
  return words;
}

}  // namespace

bool run_program_named(const std::string& name, const std::string& tail, bool call) {
  std::string found = find_program(name);
  if (found.empty()) return false;
  std::string full;
  if (!full_path(found, full)) return false;
  if (full.size() > 4 && full.substr(full.size() - 4) == ".BAT") {
    run_batch(full, batch_params(name, tail), call);
    return true;
  }
  std::vector<std::string> words = program_words(tail);
  std::vector<char*> argv;
  argv.push_back(full.data());
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int code = dos_spawn_wait(full.c_str(), argv.data());
  if (code < 0) {
    say("Bad command or file name");
    return true;
  }
  // The program restarted the machine: nothing of this interpreter runs on.
  if (bios_restart_pending()) dos_exit(code);
  g_errorlevel = code;
  return true;
}
