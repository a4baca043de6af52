// The speaker's square wave as samples: one renderer for every output, so
// that a WAV file and the host's sound system carry the same wave.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/machine/machine_state.h"

namespace pc {

// Amplitude of speaker.volume (0-100; 100 is full scale).
uint32_t square_amplitude(unsigned volume);

// A change of frequency: the phase runs on, so back-to-back tones join
// without a step; a tone after silence starts its period afresh.
void square_set(SquareWave& w, unsigned hz);

// The next `n` samples. Silence (0 Hz) and tones the sample rate cannot
// carry (SPEAKER_RATE / 2 and above, beyond hearing anyway) are zeros.
void square_render(SquareWave& w, int16_t* out, size_t n);

}  // namespace pc
