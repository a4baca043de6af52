// The real-time player. The stream's clock is a line from host time to
// sample position, anchored at a request. Host time and the device's clock
// drift apart (a little for a sound card, more for a driver that sleeps in
// whole milliseconds or a device that stalls), so the line follows the
// requests: while silent it jumps to the request's time, which no one
// hears; while sounding it holds.
#include "frontend/sound/speaker_player.h"

#include <cmath>

#include "platform/devices/square_wave.h"

namespace pc {
namespace {

constexpr double kSamplesPerNs = SPEAKER_RATE / 1e9;
constexpr double kQuietSlack = SPEAKER_RATE / 1000.0;  // 1 ms

}  // namespace

SpeakerPlayer::SpeakerPlayer(const MachineState* st, uint32_t amplitude, int buffer)
    : st_(st), reader_(speaker_reader_now(st)), buffer_(buffer),
      delay_ns_(int64_t(2) * buffer * 1000000000 / SPEAKER_RATE) {
  wave_.resting = 1;
  wave_.amplitude = amplitude;
  square_set(wave_, st->speaker_hz);
}

double SpeakerPlayer::stream_pos(int64_t host_ns) const {
  return anchor_pos_ + double(host_ns - anchor_ns_) * kSamplesPerNs;
}

void SpeakerPlayer::follow_clock(int64_t now_ns) {
  if (!anchored_) {
    anchored_ = true;
    anchor_ns_ = now_ns;
    anchor_pos_ = double(pos_);
    return;
  }
  // While sounding the line holds, so that every tone keeps its length
  // even when the stream stalls (an underrun) or runs slow; the next
  // silence puts the delay right. The changes still to come are kept as
  // host times, so they all move with the line.
  double err = double(pos_) - stream_pos(now_ns);
  if (wave_.hz == 0 && std::fabs(err) > kQuietSlack) {
    anchor_ns_ = now_ns;
    anchor_pos_ = double(pos_);
  }
}

uint64_t SpeakerPlayer::due(const Pending& c) const {
  double p = std::round(stream_pos(c.host_ns + delay_ns_));
  uint64_t pos = p > double(pos_) ? uint64_t(p) : pos_;
  return pos < last_pos_ ? last_pos_ : pos;
}

void SpeakerPlayer::take_changes() {
  SpeakerChange got[SPEAKER_RING_SLOTS];
  size_t n = speaker_read(st_, reader_, got, SPEAKER_RING_SLOTS - count_);
  for (size_t i = 0; i < n; ++i) pending_[(head_ + count_++) % SPEAKER_RING_SLOTS] = {got[i].host_ns, got[i].hz};
}

void SpeakerPlayer::render(int16_t* out, size_t n, int64_t now_ns) {
  follow_clock(now_ns);
  take_changes();
  // A tone never starts in the past (the request came later than the delay
  // allows): in silence the line moves so that it starts now, and its end,
  // placed on the same line, keeps its length.
  if (wave_.hz == 0 && count_ > 0) {
    double first = stream_pos(pending_[head_].host_ns + delay_ns_);
    if (first < double(pos_)) anchor_pos_ += double(pos_) - first;
  }
  size_t done = 0;
  while (done < n) {
    while (count_ > 0 && due(pending_[head_]) <= pos_) {
      const Pending& c = pending_[head_];
      if (wave_.hz == 0 && c.hz != 0) {
        start_.count++;
        start_.change_ns = c.host_ns;
        start_.request_ns = now_ns;
        start_.stream_ns = anchor_ns_ + int64_t((double(pos_) - anchor_pos_) / kSamplesPerNs);
      }
      square_set(wave_, c.hz);
      last_pos_ = pos_;
      head_ = (head_ + 1) % SPEAKER_RING_SLOTS;
      --count_;
    }
    size_t chunk = n - done;
    if (count_ > 0) {
      uint64_t next = due(pending_[head_]);
      if (next - pos_ < chunk) chunk = size_t(next - pos_);
    }
    square_render(wave_, out + done, chunk);
    done += chunk;
    pos_ += chunk;
  }
}

bool SpeakerPlayer::played_out() const {
  return reader_.next == speaker_change_count(st_) && count_ == 0 && wave_.hz == 0 &&
         pos_ >= last_pos_ + uint64_t(buffer_);
}

}  // namespace pc
