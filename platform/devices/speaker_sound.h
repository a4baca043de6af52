// The speaker's sound as the machine keeps it: every change recorded in the
// machine state, where the launcher's audio output and the terminal bell
// find it, and the WAV output's samples written up to it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/machine/machine_state.h"

namespace pc {

// Host monotonic time in ns (the clock of the ring's changes).
int64_t host_now_ns();

// Sets the speaker to `hz` (0 = silent) at machine time `machine_ms` and
// host time `host_ns`. The trace is the caller's.
void speaker_set(MachineState* st, unsigned hz, uint64_t machine_ms, int64_t host_ns);

// The launcher's part at the end of a program that was killed, and at the
// end of a run: a speaker still on is turned off (traced as silence), so
// that nothing sounds on after the program that turned it on. Needs an
// attached machine; false when it was silent already.
bool speaker_silence_left_on();

// A reader of the ring, in its own process: `next` is the number of the
// next change it takes.
struct SpeakerReader {
  uint64_t next = 0;
};
// How many changes were ever recorded.
uint64_t speaker_change_count(const MachineState* st);
// A reader that takes the changes made from now on.
SpeakerReader speaker_reader_now(const MachineState* st);
// Copies the changes since the reader's last call into `out` (at most
// `max`) and returns how many. A reader that fell more than the ring behind
// loses the oldest changes.
size_t speaker_read(const MachineState* st, SpeakerReader& r, SpeakerChange* out, size_t max);

}  // namespace pc
