// The BIOS keyboard ring and the key script that feeds it.
#include "platform/devices/kbd_ring.h"

#include <chrono>
#include <thread>

#include "platform/events/machine_events.h"

namespace pc {

// The indices are taken modulo the ring wherever they are read: the state
// file is shared, and an index out of range must neither leave the ring nor
// keep head and tail from ever meeting.
bool kbd_ring_push(MachineState* st, uint16_t word) {
  uint16_t tail = st->kbd_tail % KBD_RING_SLOTS;
  uint16_t next = (tail + 1) % KBD_RING_SLOTS;
  if (next == st->kbd_head % KBD_RING_SLOTS) return false;  // 15 keys waiting: the ring is full
  st->kbd_ring[tail] = word;
  st->kbd_tail = next;
  return true;
}

bool kbd_ring_pop(MachineState* st, uint16_t* word) {
  uint16_t head = st->kbd_head % KBD_RING_SLOTS;
  if (head == st->kbd_tail % KBD_RING_SLOTS) return false;
  *word = st->kbd_ring[head];
  st->kbd_head = (head + 1) % KBD_RING_SLOTS;
  return true;
}

bool kbd_ring_empty(const MachineState* st) {
  return st->kbd_head % KBD_RING_SLOTS == st->kbd_tail % KBD_RING_SLOTS;
}

void kbd_ring_clear(MachineState* st) { st->kbd_head = st->kbd_tail = 0; }

namespace {

// A key typed into a full ring is lost, as on a PC (whose BIOS beeps then);
// the trace says which one.
void release_group(MachineState* st, const ScriptGroup& g) {
  for (uint32_t i = 0; i < g.count && g.first + i < uint32_t(SCRIPT_MAX_KEYS); ++i) {
    uint16_t word = st->script_keys[g.first + i];
    if (!kbd_ring_push(st, word)) {
      MachineEvent(EV_KEY_DROPPED).num("code", word & 0xFF).num("scan", word >> 8).raise();
      MachineEvent(EV_BEEP).raise();
    }
  }
  st->script_next_group++;
}

}  // namespace

void script_release_due(MachineState* st) {
  while (st->script_active && st->script_next_group < st->script_group_count &&
         st->script_next_group < uint32_t(SCRIPT_MAX_GROUPS)) {
    const ScriptGroup& g = st->script_groups[st->script_next_group];
    if (g.kind != GROUP_AT_TIME || st->time_ms < g.at_ms) return;
    release_group(st, g);
  }
}

bool script_release_for_wait(MachineState* st) {
  if (!st->script_active || st->script_next_group >= st->script_group_count ||
      st->script_next_group >= uint32_t(SCRIPT_MAX_GROUPS))
    return false;
  const ScriptGroup& g = st->script_groups[st->script_next_group];
  if (g.kind == GROUP_AT_TIME && st->time_ms < g.at_ms) {
    if (st->clock_virtual) {
      st->time_ms = g.at_ms;
    } else {
      // Real clock: the keys come when their time comes.
      int64_t now_ms = (std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count() -
                        st->real_epoch_ns) /
                       1000000;
      if (now_ms < (int64_t)g.at_ms) std::this_thread::sleep_for(std::chrono::milliseconds(g.at_ms - now_ms));
      st->time_ms = g.at_ms;
    }
  }
  release_group(st, g);
  return true;
}

}  // namespace pc
