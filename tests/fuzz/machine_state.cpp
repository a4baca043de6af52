// The machine-state check. The input is a list of patches (offset, length,
// bytes) over a powered-on state; a state the check passes must be safe for
// the services that read it (the keyboard ring, the console, the clock, the
// DOS paths, the screen dump), a state it fails is reset as the map does.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/dos/dos_path.h"
#include "platform/machine/machine.h"
#include "platform/machine/state_check.h"
#include "platform/recorder/screen_dump.h"
#include "tests/fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::machine();
  pc::Process& p = pc::proc();
  pc::MachineState* st = p.st;
  pc::machine_power_on(st);
  st->kbd_pending = 0;
  p.con = pc::ConsoleContext{};

  // Patches: 3 bytes of offset (modulo the state's size), 1 byte of length.
  for (size_t i = 0; i + 4 <= size;) {
    size_t offset = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % sizeof(pc::MachineState);
    size_t len = std::min({size_t(data[i + 3]), size - i - 4, sizeof(pc::MachineState) - offset});
    std::memcpy(reinterpret_cast<uint8_t*>(st) + offset, data + i + 4, len);
    i += 4 + len;
  }
  // The header is the map's own test; the fields are the check's.
  st->magic = pc::STATE_MAGIC;
  st->version = pc::STATE_VERSION;
  st->size = sizeof(pc::MachineState);
  // The key script and the real clock would make the services wait.
  st->script_active = 0;
  st->clock_virtual = 1;

  std::string why;
  if (!pc::state_valid(st, why)) {
    if (why.empty()) fuzz::fail("state refused without naming the field");
    pc::machine_power_on(st);
  }

  // The services over the state the check let through.
  int taken = 0;
  while (kbd_key_waiting()) {
    kbd_get_key();
    if (++taken > 2 * pc::KBD_RING_SLOTS) fuzz::fail("waiting keys never run out");
  }
  con_put_text("fuzz\n");
  con_teletype("a\tb\r\n", 5);
  con_clear_eol();
  clk_now_ms();
  clk_wait(1);
  pc::DosResolved r;
  int err = 0;
  pc::dos_resolve("NAME.TXT", r, err);
  pc::screen_dump(st);
  return 0;
}
