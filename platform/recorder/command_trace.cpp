// The "command" event of the trace (dos_command.h).
#include "platform/dos_command.h"

#include "platform/recorder/trace.h"

void dos_note_command(const char* line, const char* batch) {
  pc::TraceEvent ev("command");
  ev.dos_text("line", line ? line : "");
  if (batch) ev.dos_text("batch", batch);
  ev.emit();
}
