// Plays the machine's speaker in real time: the audio device asks for each
// buffer of samples, and the player renders the square wave with every
// change of the ring at its own time. A change made at host time T sounds
// at T + delay on the stream's clock, so that a change always falls into a
// buffer not yet rendered: tones shorter than a buffer keep their length,
// and back-to-back tones join without a gap (the wave's phase runs on).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/devices/speaker_sound.h"
#include "platform/machine/machine_state.h"

namespace pc {

class SpeakerPlayer {
 public:
  // `buffer`: samples the device asks for at a time; the delay is two
  // buffers, enough for one late request.
  SpeakerPlayer(const MachineState* st, uint32_t amplitude, int buffer);

  // Fills the next `n` samples; `now_ns` is the host time of the request.
  void render(int16_t* out, size_t n, int64_t now_ns);

  // Every change read has been played and a buffer of silence after it.
  bool played_out() const;
  uint64_t rendered() const { return pos_; }
  int64_t delay_ns() const { return delay_ns_; }

  // The last tone that started after silence: the host time of its change,
  // the request that rendered its first sample, and when that sample plays
  // on the stream's clock.
  struct Start {
    uint64_t count = 0;
    int64_t change_ns = 0, request_ns = 0, stream_ns = 0;
  };
  Start last_start() const { return start_; }

 private:
  struct Pending {
    int64_t host_ns;
    uint32_t hz;
  };
  void take_changes();
  void follow_clock(int64_t now_ns);
  double stream_pos(int64_t host_ns) const;
  uint64_t due(const Pending& c) const;  // where a change sounds on the stream

  const MachineState* st_;
  SpeakerReader reader_;
  SquareWave wave_{};
  int buffer_;
  int64_t delay_ns_;
  uint64_t pos_ = 0;        // samples rendered
  uint64_t last_pos_ = 0;   // position of the last change played
  bool anchored_ = false;
  int64_t anchor_ns_ = 0;   // host time of stream position anchor_pos_
  double anchor_pos_ = 0;
  Pending pending_[SPEAKER_RING_SLOTS];
  size_t head_ = 0, count_ = 0;
  Start start_;
};

}  // namespace pc
