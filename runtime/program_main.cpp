// The host entry point of every program: attach to the machine the launcher
// named in DOSPC_MACHINE (or the default machine when the program runs on its
// own), trace the start, run the program, end with its code.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/terminal_frontend.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_lock.h"
#include "platform/program.h"
#include "platform/recorder/trace.h"

namespace {

std::string base_name(const char* path) {
  std::string s = path;
  size_t slash = s.find_last_of("/\\");
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

// A program started without the launcher runs on the default machine.
bool prepare_default_machine(std::string& dir, std::string& err) {
  dir = pc::machine_default_dir();
  pc::SettingMap settings;
  if (!pc::machine_create(dir, err) || !pc::machine_lock(dir, err) ||
      !pc::machine_load_settings(dir, {}, settings, err))
    return false;
  pc::MachineState* st = pc::machine_map_state(dir, err);
  if (!st) return false;
  bool ok = pc::machine_begin_run(st, dir, settings, false, err);
  pc::machine_unmap_state(st);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string err, dir;
  const char* named = std::getenv("DOSPC_MACHINE");
  if (named && *named) {
    // Named by the run that started this program, whose lock it inherits;
    // named by hand, it takes the machine's lock as a run would.
    dir = named;
    if (!pc::machine_lock(dir, err)) {
      std::fprintf(stderr, "%s: %s\n", argv[0], err.c_str());
      return pc::EXIT_LAUNCH_ERROR;
    }
  } else if (!prepare_default_machine(dir, err)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], err.c_str());
    return pc::EXIT_LAUNCH_ERROR;
  }
  if (!pc::machine_attach(dir, err)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], err.c_str());
    return pc::EXIT_LAUNCH_ERROR;
  }
  // A person at a terminal watches this machine: show it there.
  pc::proc().frontend = pc::terminal_frontend_open(pc::proc().st);
  pc::proc().program = base_name(argv[0]);
  std::string args = "[";
  for (int i = 1; i < argc; ++i) args += (i > 1 ? "," : "") + pc::json_quote(argv[i]);
  args += "]";
  pc::TraceEvent("start").str("program", pc::proc().program).raw("args", args).emit();
  if (pc::proc().frontend) pc::proc().frontend->flush(pc::Frontend::START);
  dos_exit(program_main(argc, argv));
}
