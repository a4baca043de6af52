// COMMAND.COM, the machine's command interpreter: the prompt, the command
// line's pipes and redirections, and the dispatch to internal commands and
// programs.
//   COMMAND [/P] [/C command line]
// /P is the interpreter the machine boots into: it runs C:\AUTOEXEC.BAT
// first. /C runs one command line and ends with its ERRORLEVEL.
#include "platform/console.h"
#include "platform/dos_command.h"
#include "platform/dos_dir.h"
#include "platform/dos_disk.h"
#include "platform/dos_env.h"
#include "platform/dos_file.h"
#include "platform/dos_redirect.h"
#include "platform/program.h"
#include "shell/shell.h"

namespace {

// The DOS file standard output goes to now ("" for the screen).
std::string g_stdout_file;
std::string g_stdin_file;  // "< FILE" that programs read as standard input

// Splits at '|' outside double quotes.
std::vector<std::string> pipe_parts(const std::string& line) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == '|' && !quoted) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

struct Redirections {
  std::string in, out;
  bool append = false;
};

// Takes "< FILE", "> FILE" and ">> FILE" out of a command; false when a
// redirection names no file.
bool take_redirections(std::string& cmd, Redirections& r) {
  std::string rest;
  bool quoted = false;
  for (size_t i = 0; i < cmd.size();) {
    char c = cmd[i];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '<' && c != '>')) {
      rest += c;
      ++i;
      continue;
    }
    bool append = c == '>' && i + 1 < cmd.size() && cmd[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
    std::string file;
    while (i < cmd.size() && std::string(" \t<>|").find(cmd[i]) == std::string::npos) file += cmd[i++];
    if (file.empty()) return false;
    if (c == '<') {
      r.in = file;
    } else {
      r.out = file;
      r.append = append;
    }
  }
  cmd = rest;
  return true;
}

void set_stdout_file(const std::string& file) {
  dos_redirect_stdout(file.empty() ? nullptr : file.c_str());
  g_stdout_file = file;
}

// Runs one part of a pipe with its redirections in force.
void run_redirected(std::string cmd, const std::string& pipe_in, const std::string& pipe_out) {
  Redirections r;
  if (!take_redirections(cmd, r)) {
    say("Syntax error");
    return;
  }
  if (!pipe_in.empty() && r.in.empty()) r.in = pipe_in;
  if (!pipe_out.empty() && r.out.empty()) r.out = pipe_out;

  DOSFILE* saved_input = g_input;
  DOSFILE* input = nullptr;
  std::string saved_in = g_stdin_file;
  if (!r.in.empty()) {
    // The interpreter's own questions read it, and so does a program as
    // its standard input (by the whole path, as for "> FILE").
    std::string in_full;
    input = is_directory(r.in) || !full_path(r.in, in_full) ? nullptr : dos_fopen(r.in.c_str(), "rt");
    if (!input || dos_redirect_stdin(in_full.c_str()) != 0) {
      if (input) dos_fclose(input);
      say("File not found");
      return;
    }
    g_input = input;
    g_stdin_file = in_full;
  }
  auto restore_input = [&] {
    if (!input) return;
    dos_fclose(input);
    g_input = saved_input;
    g_stdin_file = saved_in;
    dos_redirect_stdin(saved_in.empty() ? nullptr : saved_in.c_str());
  };
  std::string saved_out = g_stdout_file;
  // The whole path: a CD inside a redirected batch file does not move it.
  std::string full;
  if (!r.out.empty() && full_path(r.out, full)) r.out = full;
  if (!r.out.empty()) {
    bool fresh = !r.append || !dos_exists(r.out.c_str());
    int handle = fresh && !is_directory(r.out) ? dos_create(r.out.c_str()) : -1;
    if (handle >= 0) dos_close(handle);
    if ((fresh && handle < 0) || dos_redirect_stdout(r.out.c_str()) != 0) {
      restore_input();
      say("File creation error");
      return;
    }
    g_stdout_file = r.out;
  }
  run_command(cmd);
  if (!r.out.empty()) set_stdout_file(saved_out);
  restore_input();
}

}  // namespace

void run_line(const std::string& line) {
  std::vector<std::string> parts = pipe_parts(line);
  if (parts.size() == 1) {
    run_redirected(parts[0], "", "");
    return;
  }
  // The DOS way: each part writes a temporary file on the current drive
  // that the next one reads; the files go afterwards.
  std::string root = std::string(1, char('A' + dos_get_drive())) + ":\\";
  std::vector<std::string> temps;
  for (size_t i = 0; i + 1 < parts.size(); ++i) temps.push_back(root + "PIPE" + std::to_string(i + 1) + ".$$$");
  for (size_t i = 0; i < parts.size() && !g_exit; ++i)
    run_redirected(parts[i], i > 0 ? temps[i - 1] : "", i + 1 < parts.size() ? temps[i] : "");
  for (const auto& t : temps) dos_delete(t.c_str());
}

namespace {

// Internal commands whose name may be written against what follows:
// "CD\DOS", "CD..", "ECHO.", "DIR\DIST".
bool joins_its_argument(const std::string& name) {
  for (const char* n : {"CD", "CHDIR", "MD", "MKDIR", "RD", "RMDIR", "DIR", "ECHO", "TYPE", "DEL", "ERASE"})
    if (name == n) return true;
  return false;
}

}  // namespace

void run_command(const std::string& command) {
  size_t start = command.find_first_not_of(" \t,;=");
  if (start == std::string::npos) return;
  // Blanks at the end belong to the command ("ECHO one > F" writes "one ").
  std::string cmd = command.substr(start);
  std::string bare = cmd.substr(0, cmd.find_last_not_of(" \t") + 1);

  // A drive change: "A:".
  if (bare.size() == 2 && bare[1] == ':') {
    char letter = upper(cmd.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z' || !dos_drive_exists(letter - 'A')) {
      say_no_such_drive();
      return;
    }
    dos_set_drive(letter - 'A');
    return;
  }

  size_t end = cmd.find_first_of(" \t/,;=+");
  std::string word = cmd.substr(0, end);
  std::string name = upper(word);
  size_t cut = name.find_first_of(".\\");
  if (!internal_command(name) && cut != std::string::npos && cut > 0 &&
      joins_its_argument(name.substr(0, cut))) {
    word = word.substr(0, cut);
    name = name.substr(0, cut);
  }
  std::string tail = cmd.substr(word.size());
  if (InternalCommand fn = internal_command(name)) {
    fn(tail);
    return;
  }
  if (!run_program_named(word, tail)) say("Bad command or file name");
}

std::string prompt_text() {
  const char* p = dos_getenv("PROMPT");
  std::string spec = p ? p : "$P$G";
  std::string text;
  for (size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] != '$' || i + 1 >= spec.size()) {
      text += spec[i];
      continue;
    }
    char c = upper(std::string(1, spec[++i]))[0];
    switch (c) {
      case 'P': {
        char cwd[80];
        if (dos_getcwd(cwd, sizeof cwd)) {
          text += cwd;
        } else {
          text += std::string(1, char('A' + dos_get_drive())) + ":";
        }
        break;
      }
      case 'G': text += '>'; break;
      case 'L': text += '<'; break;
      case 'B': text += '|'; break;
      case 'Q': text += '='; break;
      case '$': text += '$'; break;
      case 'N': text += char('A' + dos_get_drive()); break;
      case 'D': text += date_text(); break;
      case 'T': text += time_text(); break;
      case 'V': text += version_text(); break;
      case 'H': text += '\b'; break;
      case 'E': text += '\x1b'; break;
      case '_': text += '\n'; break;
      default: break;  // DOS shows nothing for an unknown code
    }
  }
  return text;
}

int program_main(int argc, char** argv) {
  bool primary = false;
  std::string once;
  bool have_once = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = upper(argv[i]);
    if (have_once) {
      once += (once.empty() ? "" : " ") + std::string(argv[i]);
    } else if (a == "/P") {
      primary = true;
    } else if (a == "/C") {
      have_once = true;
    } else if (a.rfind("/C", 0) == 0) {
      have_once = true;
      once = std::string(argv[i]).substr(2);
    }
  }
  if (!dos_getenv("COMSPEC")) dos_setenv("COMSPEC", "C:\\COMMAND.COM");
  if (have_once) {
    dos_note_command(once.c_str(), nullptr);
    run_line(once);
    return g_errorlevel;
  }
  if (primary && dos_exists("C:\\AUTOEXEC.BAT")) run_batch("C:\\AUTOEXEC.BAT", {"C:\\AUTOEXEC.BAT"}, false);
  bool ran = false;
  while (!g_exit) {
    // A program may have left the cursor inside a line; the prompt starts a
    // new one, and after a command a blank line parts them, as DOS does
    // (not on a screen just cleared).
    if (con_where_x() != 1) out("\n");
    // ECHO OFF typed at the prompt hides the prompt itself.
    if (ran && g_echo && con_where_y() != 1) out("\n");
    if (g_echo) out(prompt_text());
    std::string line;
    ran = read_line(line) && line.find_first_not_of(" \t") != std::string::npos;
    if (!ran) continue;
    dos_note_command(line.c_str(), nullptr);
    run_line(line);
  }
  return 0;
}
