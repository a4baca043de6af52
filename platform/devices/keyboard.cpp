// Key reads from the BIOS ring. With a key script the ring is fed from the
// script; with a frontend from the person at the terminal. A wait for a key
// that can never come ends the run as stalled instead of hanging.
#include "platform/keyboard.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/devices/kbd_ring.h"
#include "platform/machine/machine.h"
#include "platform/recorder/trace.h"

using namespace pc;

namespace {

constexpr uint8_t TEXT_MODE = 3;

// In graphics mode the screen a person sees at a key wait is a graphics
// page: the four pages are kept beside the screen dump, as the visual page
// number and then the pixels, for the launcher to write out as PNG.
std::string keep_pages(MachineState* st) {
  if (!st->snapshot_prefix[0] || st->video_mode == TEXT_MODE) return "";
  std::string path = std::string(st->snapshot_prefix) + ".wait" + std::to_string(st->snapshot_count) + ".pages";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  uint8_t visual = uint8_t(st->gfx_visual_page);
  bool ok = std::fwrite(&visual, 1, 1, f) == 1 && std::fwrite(st->gfx_pages, sizeof st->gfx_pages, 1, f) == 1;
  if (std::fclose(f) != 0 || !ok) return "";
  return std::string(st->snapshot_prefix) + ".wait" + std::to_string(st->snapshot_count++);
}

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
      std::string pages = keep_pages(st);
      MachineEvent ev(EV_KEY_WAIT);
      ev.lazy_json("screen", screen_json);
      if (!pages.empty()) ev.str("pages", pages);
      ev.raise();
      traced = true;
    }
    if (script_release_for_wait(st)) continue;
    if (p.frontend && p.frontend->pump_keys(100)) continue;
    MachineEvent(EV_STALLED).raise();
    st->run_end = RUN_END_STALLED;
    machine_exit(EXIT_STALLED);
  }
}

int deliver(int code) {
  MachineEvent(EV_KEY).num("code", code).raise();
  return code;
}

}  // namespace

constexpr uint16_t PENDING = 0x100;  // kbd_pending holds a scan code

int kbd_get_key(void) {
  MachineState* st = proc().st;
  if (st->kbd_pending & PENDING) {
    int scan = st->kbd_pending & 0xFF;
    st->kbd_pending = 0;
    return deliver(scan);
  }
  uint16_t word = wait_for_word();
  int ch = word & 0xFF;
  if (ch == 0) st->kbd_pending = uint16_t(PENDING | (word >> 8));  // extended key: the scan code comes next
  return deliver(ch);
}

int kbd_get_key_echo(void) {
  int ch = kbd_get_key();
  con_put_char(ch);
  return ch;
}

int kbd_key_waiting(void) {
  Process& p = proc();
  if (p.st->kbd_pending & PENDING) return 1;
  // Headless on the virtual clock with nothing due: the clock read and the
  // script release would change nothing, so only the ring's ends are compared.
  MachineState* st = p.st;
  if (p.fast_paths && !p.frontend && st->clock_virtual && st->time_ms == p.jobs_ticked_ms &&
      !script_release_pending(st))
    return st->kbd_head % KBD_RING_SLOTS == st->kbd_tail % KBD_RING_SLOTS ? 0 : 1;
  clk_now_ms();
  // Asking the frontend costs a poll of the terminal or the window: a
  // program that polls between every byte it prints asks at most once per
  // millisecond of machine time, and at least every 64th poll (the clock
  // may stand still), so a key typed is seen within that.
  if (p.frontend && (!p.fast_paths || st->time_ms != p.keys_asked_ms || ++p.polls_unasked >= 64)) {
    p.keys_asked_ms = st->time_ms;
    p.polls_unasked = 0;
    p.frontend->pump_keys(0);
  }
  script_release_due(p.st);
  return kbd_ring_empty(p.st) ? 0 : 1;
}

int kbd_peek_key(void) {
  Process& p = proc();
  if (p.st->kbd_pending & PENDING) return p.st->kbd_pending & 0xFF;
  if (!kbd_key_waiting()) return -1;
  return p.st->kbd_ring[p.st->kbd_head] & 0xFF;
}
