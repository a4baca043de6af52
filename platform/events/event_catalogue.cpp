// The catalogue of machine events: the one place their trace names and
// fields are declared. docs/dospc.md's table of trace events is checked
// against it by a test.
#include "platform/events/machine_events.h"

namespace pc {

// Keeps one row of trace name, field names and traced flag for each event type, and hands out the
// whole table or a single row. The row lookup uses the event type as an index into the table, so a
// row's position must equal its enum value: a type added in the middle of the enum needs its row
// at the same place, or later types get the wrong names.
const std::vector<EventInfo>& event_catalogue() {
  // Built on the first call and kept until the program exits, so references to its rows stay
  // valid. Field names are separated by blanks; "" means no fields.
  static const std::vector<EventInfo> table = {
      {EV_START, "start", "program args", true},
      {EV_EXIT, "exit", "code", true},
      {EV_STDOUT, "stdout", "text", true},
      {EV_STDERR, "stderr", "text", true},
      {EV_TONE, "tone", "hz", true},
      {EV_SILENCE, "silence", "", true},
      {EV_BEEP, "beep", "", true},
      {EV_WAIT, "wait", "ms", true},
      {EV_KEY_WAIT, "key_wait", "screen pages", true},
      {EV_KEY, "key", "code", true},
      {EV_KEY_DROPPED, "key_dropped", "code scan", true},
      {EV_CURSOR, "cursor", "visible", true},
      {EV_STALLED, "stalled", "", true},
      {EV_SPAWN, "spawn", "program args", true},
      {EV_SPAWN_END, "spawn_end", "program code", true},
      {EV_SPAWN_FAILED, "spawn_failed", "program error", true},
      {EV_EXEC, "exec", "program args", true},
      {EV_EXEC_FAILED, "exec_failed", "program args error", true},
      {EV_RESTART, "restart", "kind", true},
      {EV_RESTART_RETURNED, "restart_returned", "kind", true},
      {EV_BOOT, "boot", "kind", true},
      {EV_BOOT_MISSING, "boot_missing", "program line", true},
      {EV_GFX_MODE, "gfx_mode", "mode", true},
      {EV_GFX_PAGE, "gfx_page", "visual hash", true},
      {EV_PRINTER, "printer", "port bytes", true},
      {EV_PRINTER_INIT, "printer_init", "port status", true},
      {EV_PRINTER_STATUS, "printer_status", "port status", true},
      {EV_PRINTER_FAULT, "printer_fault", "port output error", true},
      {EV_CRASH, "crash", "program signal", true},
      {EV_SCREEN, "screen", "", false},
      {EV_HANDOVER, "handover", "", false},
      {EV_BOOT_END, "boot_end", "", false},
  };
  return table;
}

// Indexes without a range check: EV_TONE is 4 and gets the fifth row, "tone" with "hz". EV_COUNT
// is one past the last row and must not be passed.
const EventInfo& event_info(EventType type) { return event_catalogue()[type]; }

}  // namespace pc
