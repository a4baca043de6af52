// The ring of speaker changes in the mapped state. One program runs at a
// time, so there is one writer; readers (the launcher's audio thread) run
// beside it. The count is published after its slot is written, and a
// reader checks after copying that the slot was not reused meanwhile.
#include "platform/devices/speaker_sound.h"

#include <atomic>
#include <chrono>

#include "platform/clock.h"
#include "platform/devices/speaker_wav.h"
#include "platform/machine/machine.h"
#include "platform/events/machine_events.h"

namespace pc {
namespace {

uint64_t load(const uint64_t& v) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(v)).load(std::memory_order_acquire);
}

}  // namespace

int64_t host_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void speaker_set(MachineState* st, unsigned hz, uint64_t machine_ms, int64_t host_ns) {
  if (st->speaker_wav.path[0]) speaker_wav_advance(st, machine_ms, host_ns, hz);
  if (st->speaker_hz == 0 && hz != 0) ++st->speaker_starts;
  st->speaker_hz = hz;
  uint64_t n = st->speaker_changes;
  SpeakerChange& slot = st->speaker_ring[n % SPEAKER_RING_SLOTS];
  slot.host_ns = host_ns;
  slot.machine_ms = machine_ms;
  slot.hz = hz;
  std::atomic_ref<uint64_t>(st->speaker_changes).store(n + 1, std::memory_order_release);
}

bool speaker_silence_left_on() {
  MachineState* st = proc().st;
  if (st->speaker_hz == 0) return false;
  MachineEvent(EV_SILENCE).raise();
  speaker_set(st, 0, clk_now_ms(), host_now_ns());
  return true;
}

uint64_t speaker_change_count(const MachineState* st) { return load(st->speaker_changes); }

SpeakerReader speaker_reader_now(const MachineState* st) { return SpeakerReader{load(st->speaker_changes)}; }

size_t speaker_read(const MachineState* st, SpeakerReader& r, SpeakerChange* out, size_t max) {
  uint64_t end = load(st->speaker_changes);
  if (end < r.next) r.next = end;  // the machine was powered on anew
  if (end - r.next > uint64_t(SPEAKER_RING_SLOTS)) r.next = end - SPEAKER_RING_SLOTS;
  size_t got = 0;
  while (r.next < end && got < max) {
    out[got] = st->speaker_ring[r.next % SPEAKER_RING_SLOTS];
    std::atomic_thread_fence(std::memory_order_acquire);
    // The writer may have reused the slot while it was copied (it writes
    // change next + SLOTS there before it publishes it): go on from the
    // oldest change that is surely whole.
    uint64_t now = load(st->speaker_changes);
    if (now - r.next >= uint64_t(SPEAKER_RING_SLOTS)) {
      r.next = now - SPEAKER_RING_SLOTS + 1;
      end = now;
      continue;
    }
    ++r.next;
    ++got;
  }
  return got;
}

}  // namespace pc
