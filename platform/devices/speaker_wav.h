// speaker.output = wav:FILE: the speaker's sound as a WAV file (mono, 16
// bits, SPEAKER_RATE) on the machine's own timeline. Sample 0 is the run's
// start; the speaker's changes fall at their machine time (virtual clock,
// to the sample: 48 samples a millisecond) or at their host time (real
// clock). The file is whole after every change, so a run that is killed
// leaves a file that plays.
#pragma once
#include <cstdint>
#include <string>

#include "platform/machine/machine_state.h"

namespace pc {

// Creates `path` (a header only) and makes it the run's sound from now on.
bool speaker_wav_begin(MachineState* st, const std::string& path, unsigned volume, std::string& err);
// Writes the samples up to the given time of the wave sounding so far,
// then lets `hz` sound from there.
void speaker_wav_advance(MachineState* st, uint64_t machine_ms, int64_t host_ns, unsigned hz);
// The samples up to the given time; the file is complete and the run's
// sound no longer goes there.
void speaker_wav_finish(MachineState* st, uint64_t machine_ms, int64_t host_ns);

// Sample position of a time on the file's timeline.
uint64_t speaker_wav_position(const MachineState* st, uint64_t machine_ms, int64_t host_ns);

}  // namespace pc
