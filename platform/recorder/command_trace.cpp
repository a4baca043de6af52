// The "command" event: a command line the interpreter runs (dos_command.h).
#include "platform/dos_command.h"

#include "platform/events/machine_events.h"

void dos_note_command(const char* line, const char* batch) {
  pc::MachineEvent ev(pc::EV_COMMAND);
  ev.dos_text("line", line ? line : "");
  if (batch) ev.dos_text("batch", batch);
  ev.raise();
}
