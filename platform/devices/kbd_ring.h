// The BIOS keyboard ring buffer in the machine state, and the key script
// that feeds it in a headless run.
#pragma once
#include <cstdint>

#include "platform/machine/machine_state.h"

namespace pc {

// Puts a key (scan << 8 | character) at the tail; false when the ring is full.
bool kbd_ring_push(MachineState* st, uint16_t word);
// Takes the key at the head; false when the ring is empty.
bool kbd_ring_pop(MachineState* st, uint16_t* word);
bool kbd_ring_empty(const MachineState* st);
void kbd_ring_clear(MachineState* st);

// Releases the script's AT_TIME groups whose time has come (time_ms >= at).
void script_release_due(MachineState* st);
// Whether script_release_due has a group to release: the inline test of a
// key poll that runs for every byte a program handles.
inline bool script_release_pending(const MachineState* st) {
  uint32_t next = st->script_next_group;
  if (!st->script_active || next >= st->script_group_count || next >= uint32_t(SCRIPT_MAX_GROUPS)) return false;
  const ScriptGroup& g = st->script_groups[next];
  return g.kind == GROUP_AT_TIME && st->time_ms >= g.at_ms;
}
// Called when the program waits for a key and the ring is empty: releases
// the next group (an ON_WAIT group at once; an AT_TIME group after moving
// the virtual clock to its time). False when the script has no keys left.
bool script_release_for_wait(MachineState* st);

}  // namespace pc
