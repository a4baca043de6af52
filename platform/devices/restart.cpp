// The BIOS reset flag and the jump to the reset entry on the virtual PC.
#include "platform/restart.h"

#include "platform/machine/machine.h"
#include "platform/events/machine_events.h"

using namespace pc;

void bios_set_reset_flag(unsigned value) { proc().st->reset_flag = uint16_t(value); }

unsigned bios_reset_flag(void) { return proc().st->reset_flag; }

void bios_jump_reset_entry(void) {
  const char* kind = proc().st->reset_flag == BIOS_RESET_WARM ? "warm" : "cold";
  if (setting("bios.restart") == "return") {
    MachineEvent(EV_RESTART_RETURNED).str("kind", kind).raise();
    return;
  }
  MachineEvent(EV_RESTART).str("kind", kind).raise();
  proc().st->run_end = RUN_END_RESTARTED;
  // The reset takes the processor away from the program: nothing of it runs
  // after this point. The launcher sees the restart status and may boot.
  machine_exit(EXIT_RESTARTED);
}
