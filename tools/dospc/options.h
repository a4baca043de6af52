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
  std::string stdout_file, stderr_file;
  std::vector<std::string> sets;     // SECTION.KEY=VALUE
  std::string command;               // "" = run a program; "attrib", "settings", "boot"
  std::string program;               // PROGRAM as given
  std::vector<std::string> args;     // after PROGRAM (or after the subcommand)
};

// Parses argv. False with `err` on a bad option or a missing PROGRAM.
bool parse_options(int argc, char** argv, Options& out, std::string& err);

extern const char* const kUsage;

}  // namespace dospc
