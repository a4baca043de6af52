// The end of a program's run on the machine.
#include <cstdlib>

#include "platform/dos_stream.h"
#include "platform/machine/machine.h"
#include "platform/program.h"
#include "platform/events/machine_events.h"

namespace pc {

void machine_exit(int code) {
  code &= 0xFF;
  if (proc_attached()) {
    dos_fcloseall();
    dos_fflush(dos_stdout());
    dos_fflush(dos_stderr());
    MachineEvent(EV_EXIT).num("code", code).raise();
    machine_detach();
  }
  std::exit(code);
}

}  // namespace pc

void dos_exit(int code) { pc::machine_exit(code); }
