// The square wave in integer steps: exact periods for every whole frequency.
#include "platform/devices/square_wave.h"

namespace pc {

// Makes a square wave from a phase kept in SquareWave between calls, so consecutive renders join
// without a jump; volume is capped at 100, and 50 gives 16383.
uint32_t square_amplitude(unsigned volume) { return (volume > 100 ? 100 : volume) * 32767u / 100u; }

void square_set(SquareWave& w, unsigned hz) {
  if (hz != 0 && w.resting) {
    w.phase = 0;
    w.resting = 0;
  }
  w.hz = hz;
}

void square_render(SquareWave& w, int16_t* out, size_t n) {
  if (n == 0) return;
  constexpr uint32_t kRate = SPEAKER_RATE, kHalf = SPEAKER_RATE / 2;
  if (w.hz == 0 || w.hz >= kHalf) {
    for (size_t i = 0; i < n; ++i) out[i] = 0;
    w.resting = 1;
    return;
  }
  const int16_t high = int16_t(w.amplitude), low = int16_t(-int32_t(w.amplitude));
  uint32_t phase = w.phase;
  for (size_t i = 0; i < n; ++i) {
    out[i] = phase < kHalf ? high : low;
    phase += w.hz;
    // The frequency is below half the rate here, so one subtraction is enough; 1000 Hz gives 24
    // high and 24 low samples.
    if (phase >= kRate) phase -= kRate;
  }
  w.phase = phase;
}

}  // namespace pc
