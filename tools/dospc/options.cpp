// dospc's options: every option comes before PROGRAM; what follows PROGRAM
// belongs to the program.
#include "tools/dospc/options.h"

#include <cstring>

#ifndef DOSPC_VERSION
// Must be a string literal, since kVersion joins it to its neighbours at compile time.
#define DOSPC_VERSION "0"
#endif

namespace dospc {

// Kept within 80 columns, one line for each option and subcommand: it is
// the whole help a user gets without the repository (the man page is made
// from this text).
const char* const kUsage =
    "Usage: dospc [OPTION]... PROGRAM [ARG]...\n"
    "  or:  dospc [OPTION]... [boot]\n"
    "  or:  dospc [--machine DIR] attrib [+R|-R|+H|-H|+S|-S|+A|-A]... DOSPATH\n"
    "  or:  dospc [--machine DIR] new\n"
    "  or:  dospc [--machine DIR] settings\n"
    "Run a DOS program of the Trelmo 4.1 suite on a virtual PC, or boot the PC.\n"
    "PROGRAM is a host path, or a DOS path on the machine (C:\\DIR\\NAME.EXE);\n"
    "the words after it are the program's. Options come before PROGRAM, and\n"
    "\"--\" ends them. An option's value is the next word or follows \"=\".\n"
    "\n"
    "Commands:\n"
    "  PROGRAM [ARG]...     run the program on the machine and wait for it\n"
    "  boot (or nothing)    start the machine: CONFIG.SYS, then the DOS prompt\n"
    "  attrib ... DOSPATH   show or set the DOS attributes of a file\n"
    "  new                  make a machine with the suite's distribution in C:\\DIST\n"
    "  settings             print the machine's settings in force\n"
    "\n"
    "Options:\n"
    "  --machine DIR        the machine directory, made when missing\n"
    "  --headless           no person watches: no terminal, a virtual clock\n"
    "  --window             show the machine in a window (display.frontend)\n"
    "  --keys SCRIPT        type these keys: text, {Enter}, {F1}, {wait}, {at MS}\n"
    "  --trace FILE         write the run's events to FILE as JSON Lines\n"
    "  --screen FILE        write the screen at the end of the run to FILE\n"
    "  --record FILE        record the screen as an asciicast v2 file (.cast)\n"
    "  --set SEC.KEY=VALUE  override a setting of machine.ini for this run\n"
    "  --stdout FILE        send the program's standard output to FILE\n"
    "  --stderr FILE        send the program's standard error to FILE\n"
    "  -h, --help           show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  N                    the program's exit code\n"
    "  2                    a usage error (the message says what is wrong)\n"
    "  120                  the machine or the program could not be set up\n"
    "  124                  stalled: a key was awaited that could not come\n"
    "  125                  the program restarted the machine (headless run)\n"
    "  128+N                the program was killed by signal N\n"
    "\n"
    "The default machine is $XDG_DATA_HOME/dospc/default, without XDG_DATA_HOME\n"
    "~/.local/share/dospc/default. More in the manual page: man dospc.\n";

const char* const kVersion =
    "dospc " DOSPC_VERSION "\n"
    "The launcher of the virtual PC that runs the Trelmo 4.1 suite.\n";

// Goes through argv once: options up to the first word that is none, then PROGRAM or a subcommand,
// then the rest as args. Fields are filled on the way, so after a false return out may be partly
// set.
bool parse_options(int argc, char** argv, Options& out, std::string& err) {
  struct ValueOption {
    const char* name;
    std::string* target;
  };
  // A landing place for --set, which may be repeated: each value is copied on to out.sets, while
  // the other value options write straight to their field and the last one given wins.
  std::string set_value;
  const ValueOption value_options[] = {
      {"--machine", &out.machine}, {"--keys", &out.keys},          {"--trace", &out.trace},
      {"--screen", &out.screen},   {"--stdout", &out.stdout_file}, {"--stderr", &out.stderr_file},
      {"--record", &out.record},   {"--set", &set_value},
  };

  int i = 1;
  bool forced_program = false;  // after "--" the next word is PROGRAM even when it is "attrib"
  for (; i < argc; ++i) {
    std::string a = argv[i];
    // Tested before the general dash test, which would otherwise take "--" for an option and
    // report it as unknown. A lone "-" or an empty word is too short for an option and becomes
    // PROGRAM.
    if (a == "--") {
      ++i;
      forced_program = true;
      break;
    }
    // A word that starts with '-' is an option; a program named so comes after "--".
    if (a.size() < 2 || a[0] != '-') break;
    if (a == "--headless") {
      out.headless = true;
      continue;
    }
    if (a == "--window") {
      out.window = true;
      continue;
    }
    // Ends the parse at once: words after it are not checked, but an error in a word before it has
    // already been returned.
    if (a == "--help" || a == "-h" || a == "--version") {
      out.command = a == "--version" ? "version" : "help";
      return true;
    }
    std::string name = a, value;
    size_t eq = a.find('=');
    // Only names with two dashes split at "=", and at the first one: "--set=a.b=c" gives the name
    // "--set" and the value "a.b=c". Reading a[1] is in range because shorter words have left the
    // loop.
    bool inline_value = eq != std::string::npos && a[1] == '-';
    if (inline_value) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    }
    const ValueOption* opt = nullptr;
    for (const auto& o : value_options)
      if (name == o.name) opt = &o;
    if (!opt) {
      err = "unknown option " + name;
      return false;
    }
    // The next word is taken as it stands, even with a dash in front: "--keys --headless" types
    // the text "--headless" and does not set headless. An inline value may be empty, as in
    // "--keys=".
    if (!inline_value) {
      if (i + 1 >= argc) {
        err = name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    *opt->target = value;
    if (opt->target == &set_value) out.sets.push_back(value);
    // Lets a caller tell an empty script from no --keys at all, since keys is "" in both cases.
    if (opt->target == &out.keys) out.have_keys = true;
  }
  // Also reached when "--" is the last word.
  if (i >= argc) {
    // No PROGRAM: the machine is switched on and boots to its prompt.
    out.command = "boot";
    return true;
  }
  std::string first = argv[i++];
  bool subcommand = first == "attrib" || first == "settings" || first == "boot" || first == "new";
  // The match is exact and case matters. "dospc boot" sets command, while "dospc -- boot" leaves
  // command empty and sets program to "boot".
  if (!forced_program && subcommand) {
    out.command = first;
  } else {
    out.program = first;
  }
  for (; i < argc; ++i) out.args.push_back(argv[i]);
  // An empty command means a program, whose words are its own and go unchecked; attrib reads its
  // own arguments. "settings x" stops here with "settings takes no arguments, got 'x'".
  if (!out.command.empty() && out.command != "attrib" && !out.args.empty()) {
    err = out.command + " takes no arguments, got '" + out.args[0] + "'";
    return false;
  }
  return true;
}

}  // namespace dospc
