// The internal commands that keep to one screen line or two: the table of
// all internal commands, directories, the environment, the screen, the
// date and the version.
#include <cstdio>

#include "platform/console.h"
#include "platform/dos_dir.h"
#include "platform/dos_disk.h"
#include "platform/dos_env.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_time.h"
#include "platform/dos_version.h"
#include "shell/commands.h"
#include "shell/shell.h"

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  // The first test has made sure of a character that is not blank, so the search from the end
  // finds one too. In "  A B " the text runs from 2 to 4, and 4 - 2 + 1 = 3 characters are kept.
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The one argument of CD, MD, RD; false (with the DOS message) for more.
bool one_argument(const std::string& tail, std::string& arg) {
  // No argument is no error here: arg becomes empty and the caller decides, as CD shows the
  // directory while MD and RD ask for a parameter.
  std::vector<std::string> words = split_args(tail);
  if (words.size() > 1) {
    // The joined text is a temporary that lives until say returns, so its pointer may be passed on
    // directly.
    say(words[1][0] == '/' ? ("Invalid switch - " + words[1]).c_str() : "Too many parameters");
    return false;
  }
  arg = words.empty() ? "" : words[0];
  return true;
}

void cmd_cd(const std::string& tail) {
  std::string arg;
  if (!one_argument(tail, arg)) return;
  // "CD" and "CD A:" only show a directory. The added dot turns "A:" into "A:.", the current
  // directory of that drive.
  if (arg.empty() || (arg.size() == 2 && arg[1] == ':')) {
    std::string full;
    if (!full_path(arg.empty() ? "." : arg + ".", full)) {
      say_no_such_drive();
      return;
    }
    out_line(full);
    return;
  }
  if (dos_chdir(arg.c_str()) != 0) say("Invalid directory");
}

void cmd_md(const std::string& tail) {
  std::string arg;
  if (!one_argument(tail, arg)) return;
  if (arg.empty()) {
    say("Required parameter missing");
    return;
  }
  if (dos_mkdir(arg.c_str()) != 0) say("Unable to create directory");
}

void cmd_rd(const std::string& tail) {
  std::string arg;
  if (!one_argument(tail, arg)) return;
  if (arg.empty()) {
    say("Required parameter missing");
    return;
  }
  // A path that is not a directory never reaches dos_rmdir. It shares the two-line message below
  // with a directory that could not be removed for a reason other than being the current one.
  if (is_directory(arg) && dos_rmdir(arg.c_str()) == 0) return;
  if (is_directory(arg) && dos_errno() == DOS_ECURDIR) {
    say(("Attempt to remove current directory - " + arg).c_str());
  } else {
    say("Invalid path, not directory,");
    say("or directory not empty");
  }
}

// The window and the colours are set before the clearing, which works on the current window in the
// current colours. A program may have left others behind.
void cmd_cls(const std::string&) {
  con_window(1, 1, 80, 25);
  con_text_color(7);
  con_text_background(0);
  con_clear();
}

void cmd_ver(const std::string&) {
  out_line("");
  out_line(version_text());
}

void cmd_vol(const std::string& tail) {
  std::string arg = trim(tail);
  int drive = dos_get_drive();
  if (!arg.empty()) {
    // The length and the colon are checked before the letter, so only a word like "a:" is looked
    // up as a drive; it gives 0.
    if (arg.size() != 2 || arg[1] != ':' || !dos_drive_exists(upper(arg)[0] - 'A')) {
      say_no_such_drive();
      return;
    }
    drive = upper(arg)[0] - 'A';
  }
  out_line("");
  out_line(std::string(" Volume in drive ") + char('A' + drive) + " has no label");
}

void cmd_echo(const std::string& tail) {
  // The character after ECHO is a separator, even a dot ("ECHO." is an empty line).
  std::string text = tail.empty() ? "" : tail.substr(1);
  std::string word = upper(trim(text));
  // Blanks alone ask for the state, but "ECHO." has a dot as its tail and goes on to print an
  // empty line.
  if (tail.empty() || (trim(text).empty() && tail[0] != '.')) {
    out_line(g_echo ? "ECHO is on" : "ECHO is off");
  } else if (word == "ON" || word == "OFF") {
    // The main loop reads this flag too, and shows no prompt while it is off.
    g_echo = word == "ON";
  } else {
    // The text goes out untrimmed: "ECHO   hi" loses one separator and prints two blanks before
    // "hi".
    out_line(text);
  }
}

// Does nothing, but must be in the table, or run_command would look for a program named REM.
void cmd_rem(const std::string&) {}

void cmd_set(const std::string& tail) {
  std::string t = trim(tail);
  if (t.empty()) {
    for (int i = 0; const char* e = dos_env_entry(i); ++i) out_line(e);
    return;
  }
  size_t eq = t.find('=');
  // Both a missing "=" and one with nothing before it are refused, so the name below starts from
  // at least one character.
  if (eq == std::string::npos || eq == 0) {
    say("Syntax error");
    return;
  }
  // The name is trimmed and put in capitals, while the value keeps its case and the blanks after
  // "=": "set a = b" gives the name "A" and the value " b".
  std::string name = upper(trim(t.substr(0, eq)));
  if (dos_setenv(name.c_str(), t.substr(eq + 1).c_str()) != 0)
    say(dos_errno() == DOS_ENOMEM ? "Out of environment space" : "Syntax error");
}

void cmd_path(const std::string& tail) {
  std::string t = trim(tail);
  // run_command ends a command word at "=", so "PATH=C:\DOS" arrives here with the sign still in
  // front.
  if (!t.empty() && t[0] == '=') t = trim(t.substr(1));
  if (t.empty()) {
    const char* p = dos_getenv("PATH");
    out_line(p ? std::string("PATH=") + p : "No Path");
    return;
  }
  // A single ";" passes a null pointer in place of a value. Any other path is stored in capitals.
  if (dos_setenv("PATH", t == ";" ? nullptr : upper(t).c_str()) != 0) say("Out of environment space");
}

void cmd_prompt(const std::string& tail) {
  std::string t = trim(tail);
  // Blanks after the "=" stay, as they are part of the prompt, and the case is kept because
  // prompt_text shows plain characters as they are.
  if (!t.empty() && t[0] == '=') t = t.substr(1);
  if (dos_setenv("PROMPT", t.empty() ? nullptr : t.c_str()) != 0) say("Out of environment space");
}

void cmd_pause(const std::string&) {
  // A false answer means that the user broke off, which is handed on to the batch file.
  if (!pause_for_key()) batch_break();
}

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// DATE and TIME show the battery clock, which follows the host's; a new
// value is refused, as by a clock that cannot be set.
void set_refused(const std::string& tail, const char* question, const char* refusal) {
  std::string value = trim(tail);
  if (value.empty()) {
    out(question);
    std::string line;
    // An empty answer or a failed read leaves quietly. Any other value is refused without being
    // looked at, whether it was typed here or came with the command.
    if (!read_line(line) || trim(line).empty()) return;
  }
  say(refusal);
}

void cmd_date(const std::string& tail) {
  // The current date is shown under the same condition as the question, so "DATE value" goes
  // straight to the refusal.
  if (trim(tail).empty()) out_line("Current date is " + date_text());
  set_refused(tail, "Enter new date (mm-dd-yy): ", "The date cannot be set: the machine's clock follows the host's");
}

void cmd_time(const std::string& tail) {
  if (trim(tail).empty()) out_line("Current time is " + time_text());
  set_refused(tail, "Enter new time: ", "The time cannot be set: the machine's clock follows the host's");
}

// Only sets a flag: the main loop ends once the current line is done, and run_line starts no
// further part of a pipe.
void cmd_exit(const std::string&) { g_exit = true; }

struct Entry {
  const char* name;
  InternalCommand fn;
};

// The names must be in capitals, since the lookup compares exactly and run_command passes
// capitals. Second names such as CHDIR and ERASE share a function with the first. A name listed
// here is run ahead of a program of the same name.
const Entry kCommands[] = {
    {"ATTRIB", cmd_attrib}, {"CALL", cmd_call},   {"CD", cmd_cd},       {"CHDIR", cmd_cd},
    {"CLS", cmd_cls},       {"COPY", cmd_copy},   {"DATE", cmd_date},   {"DEL", cmd_del},
    {"DIR", cmd_dir},       {"ECHO", cmd_echo},   {"ERASE", cmd_del},   {"EXIT", cmd_exit},
    {"FOR", cmd_for},       {"GOTO", cmd_goto},   {"IF", cmd_if},       {"MD", cmd_md},
    {"MKDIR", cmd_md},      {"PATH", cmd_path},   {"PAUSE", cmd_pause}, {"PROMPT", cmd_prompt},
    {"RD", cmd_rd},         {"REM", cmd_rem},     {"REN", cmd_ren},     {"RENAME", cmd_ren},
    {"RMDIR", cmd_rd},      {"SET", cmd_set},     {"SHIFT", cmd_shift}, {"TIME", cmd_time},
    {"TYPE", cmd_type},     {"VER", cmd_ver},     {"VOL", cmd_vol},
};

}  // namespace

// A null result is no error: it tells run_command to look for a program instead.
InternalCommand internal_command(const std::string& name) {
  for (const auto& e : kCommands)
    if (name == e.name) return e.fn;
  return nullptr;
}

std::string date_text() {
  DosDateTime now;
  dos_get_date_time(&now);
  char buf[32];
  // The remainder keeps the index inside the seven names, which start with Sunday at 0.
  std::snprintf(buf, sizeof buf, "%s %02d-%02d-%04d", kDays[now.weekday % 7], now.month, now.day, now.year);
  return buf;
}

std::string time_text() {
  DosDateTime now;
  dos_get_date_time(&now);
  char buf[32];
  // Hours run to 23 and are padded with a blank, so five past nine starts as " 9:05".
  std::snprintf(buf, sizeof buf, "%2d:%02d:%02d.%02d", now.hour, now.minute, now.second, now.hundredths);
  return buf;
}

std::string version_text() {
  char buf[40];
  // The minor number takes two digits, so a minor version of 2 is shown as ".02" and not mistaken
  // for ".20".
  std::snprintf(buf, sizeof buf, "DOS Version %u.%02u", dos_version_major(), dos_version_minor());
  return buf;
}
