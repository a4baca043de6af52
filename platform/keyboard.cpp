// Key reads from the BIOS ring. With a key script the ring is fed from the
// script; with a frontend from the person at the terminal. A wait for a key
// that can never come ends the run as stalled instead of hanging.
#include "platform/keyboard.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/kbd_ring.h"
#include "platform/machine.h"
#include "platform/trace.h"

using namespace pc;

namespace {

uint16_t wait_for_word() {
  Process& p = proc();
  MachineState* st = p.st;
  bool traced = false;
  for (;;) {
    clk_now_ms();
    script_release_due(st);
    uint16_t word;
    if (kbd_ring_pop(st, &word)) return word;
    if (!traced) {
      TraceEvent("key_wait").raw("screen", screen_json()).emit();
      traced = true;
    }
    if (p.frontend) p.frontend->flush(Frontend::KEY_WAIT);
    if (script_release_for_wait(st)) continue;
    if (p.frontend && p.frontend->pump_keys(100)) continue;
    TraceEvent("stalled").emit();
    machine_exit(EXIT_STALLED);
  }
}

int deliver(int code) {
  TraceEvent("key").num("code", code).emit();
  return code;
}

}  // namespace

int kbd_get_key(void) {
  Process& p = proc();
  if (p.kbd_pending >= 0) {
    int scan = p.kbd_pending;
    p.kbd_pending = -1;
    return deliver(scan);
  }
  uint16_t word = wait_for_word();
  int ch = word & 0xFF;
  if (ch == 0) p.kbd_pending = word >> 8;  // extended key: the scan code comes next
  return deliver(ch);
}

int kbd_get_key_echo(void) {
  int ch = kbd_get_key();
  con_put_char(ch);
  return ch;
}

int kbd_key_waiting(void) {
  Process& p = proc();
  if (p.kbd_pending >= 0) return 1;
  if (p.frontend) p.frontend->pump_keys(0);
  clk_now_ms();
  script_release_due(p.st);
  return kbd_ring_empty(p.st) ? 0 : 1;
}
