// The command line of dospc.
#pragma once
#include <string>
#include <vector>

namespace dospc {

struct Options {
  std::string machine;               // --machine DIR ("" = the default machine)
  bool headless = false;
  bool window = false;               // --window: display.frontend=window
  bool have_keys = false;            // --keys given (even an empty script)
  std::string keys;
  std::string trace;                 // --trace FILE
  std::string screen;                // --screen FILE
  std::string record;                // --record FILE.cast
  std::string stdout_file, stderr_file;
  std::vector<std::string> sets;     // SECTION.KEY=VALUE
  // "" = run a program; "attrib", "settings", "boot", "new"; "help" and
  // "version" for -h/--help and --version.
  std::string command;
  std::string program;               // PROGRAM as given
  std::vector<std::string> args;     // after PROGRAM (or after the subcommand)
};

// Parses argv. False with `err` saying what is wrong: an unknown option, a
// value missing, no PROGRAM, words a subcommand does not take. Such usage
// errors end dospc with status 2 (EXIT_USAGE).
bool parse_options(int argc, char** argv, Options& out, std::string& err);

constexpr int EXIT_USAGE = 2;

// The text of dospc --help: every option and subcommand on a line of its
// own, within 80 columns. The man page is made from it too.
extern const char* const kUsage;
// The text of dospc --version.
extern const char* const kVersion;

}  // namespace dospc
