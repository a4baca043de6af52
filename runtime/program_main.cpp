// The host entry point of every program: attach to the machine the launcher
// named in MACHINE_ENV (or the default machine when the program runs on its
// own), trace the start, run the program, end with its code.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/cast_recorder.h"
#include "frontend/terminal_frontend.h"
#include "frontend/window_client.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_lock.h"
#include "platform/program.h"
#include "platform/dos/host_exec.h"
#include "platform/events/machine_events.h"

namespace {

std::string base_name(const char* path) {
  std::string s = path;
  size_t slash = s.find_last_of("/\\");
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string err;
  // A program started without the launcher runs on the default machine.
  // Named by the run that started it, it inherits the run's lock; named by
  // hand, it takes the machine's lock as a run would.
  const char* named = std::getenv(pc::MACHINE_ENV);
  std::string dir = named && *named ? named : pc::machine_default_dir();
  bool ok = named && *named ? pc::machine_lock(dir, err) && pc::machine_attach(dir, err)
                            : pc::machine_create(dir, err) && pc::machine_lock(dir, err) &&
                                  pc::machine_open(dir, {}, false, err);
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", argv[0], err.c_str());
    return pc::EXIT_LAUNCH_ERROR;
  }
  if (!(named && *named)) {
    // No launcher plays the sound: the terminal's bell stands in for the speaker.
    const std::string& output = pc::setting("speaker.output");
    pc::MachineState* st = pc::proc().st;
    if (output == "auto" || output == "bell") {
      st->speaker_sink = pc::SINK_BELL;
      st->speaker_bell_starts = st->speaker_starts;
    }
  }
  // A person watches this machine: in the run's window, or at the terminal.
  std::unique_ptr<pc::Frontend> shown = pc::window_client_open(pc::proc().st);
  if (!shown) shown = pc::terminal_frontend_open(pc::proc().st);
  pc::machine_set_frontend(std::move(shown));
  pc::machine_add_observer(pc::cast_recorder_open(pc::proc().st));
  pc::proc().program = base_name(argv[0]);
  pc::MachineEvent(pc::EV_START).dos_text("program", pc::proc().program).dos_args("args", argv).raise();
  dos_exit(program_main(argc, argv));
}
