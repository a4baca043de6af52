// The bell for the speaker's tones.
#include "frontend/terminal_bell.h"

#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

bool linux_console() {
  const char* term = std::getenv("TERM");
  return term && std::strcmp(term, "linux") == 0;
}

// The pitch of the latest tone: still sounding, or the one before the
// silence that ended it.
unsigned latest_tone_hz(const MachineState* st) {
  if (st->speaker_hz) return st->speaker_hz;
  for (uint64_t back = 1; back <= 2 && back <= st->speaker_changes; ++back) {
    unsigned hz = st->speaker_ring[(st->speaker_changes - back) % SPEAKER_RING_SLOTS].hz;
    if (hz) return hz;
  }
  return 0;
}

}  // namespace

std::string terminal_bell_due(MachineState* st, int64_t now_ns) {
  if (st->speaker_sink != SINK_BELL || st->speaker_starts == st->speaker_bell_starts) return "";
  st->speaker_bell_starts = st->speaker_starts;
  if (st->speaker_bell_ns != 0 && now_ns - st->speaker_bell_ns < int64_t(TERMINAL_BELL_SPACING_MS) * 1000000)
    return "";
  st->speaker_bell_ns = now_ns;
  unsigned hz = latest_tone_hz(st);
  if (!linux_console() || hz == 0) return "\a";
  // Pitch and length for this bell, then the console's defaults again.
  return "\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(TERMINAL_BELL_CONSOLE_MS) +
         "]\a\x1b[10]\x1b[11]";
}

}  // namespace pc
