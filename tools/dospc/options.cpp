// dospc's options: every option comes before PROGRAM; what follows PROGRAM
// belongs to the program.
#include "tools/dospc/options.h"

#include <cstring>

namespace dospc {

const char* const kUsage =
    "usage: dospc [--machine DIR] [--headless|--window] [--keys SCRIPT] [--trace FILE] [--screen FILE]\n"
    "             [--set SECTION.KEY=VALUE]... [--stdout FILE] [--stderr FILE] PROGRAM [ARG...]\n"
    "       dospc [--machine DIR] [--headless|--window] [--keys SCRIPT] [--trace FILE] [--screen FILE]\n"
    "             [--set SECTION.KEY=VALUE]... boot\n"
    "       dospc [--machine DIR] attrib [+R|-R|+H|-H|+S|-S|+A|-A ...] DOSPATH\n"
    "       dospc settings\n"
    "PROGRAM is a host path or a DOS path on the machine (C:\\DIR\\NAME.EXE).\n"
    "See docs/dospc.md.\n";

bool parse_options(int argc, char** argv, Options& out, std::string& err) {
  struct ValueOption {
    const char* name;
    std::string* target;
  };
  std::string set_value;
  const ValueOption value_options[] = {
      {"--machine", &out.machine}, {"--keys", &out.keys},          {"--trace", &out.trace},
      {"--screen", &out.screen},   {"--stdout", &out.stdout_file}, {"--stderr", &out.stderr_file},
      {"--set", &set_value},
  };

  int i = 1;
  bool forced_program = false;  // after "--" the next word is PROGRAM even when it is "attrib"
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      forced_program = true;
      break;
    }
    if (a.size() < 2 || a[0] != '-' || a[1] != '-') break;
    if (a == "--headless") {
      out.headless = true;
      continue;
    }
    if (a == "--window") {
      out.window = true;
      continue;
    }
    if (a == "--help") {
      out.command = "help";
      return true;
    }
    std::string name = a, value;
    size_t eq = a.find('=');
    bool inline_value = eq != std::string::npos;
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
    if (!inline_value) {
      if (i + 1 >= argc) {
        err = name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    *opt->target = value;
    if (opt->target == &set_value) out.sets.push_back(value);
    if (opt->target == &out.keys) out.have_keys = true;
  }
  if (i >= argc) {
    err = "no PROGRAM given";
    return false;
  }
  std::string first = argv[i++];
  if (!forced_program && (first == "attrib" || first == "settings" || first == "boot")) {
    out.command = first;
  } else {
    out.program = first;
  }
  for (; i < argc; ++i) out.args.push_back(argv[i]);
  return true;
}

}  // namespace dospc
