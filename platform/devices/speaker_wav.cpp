// The WAV file of the speaker: a 44-byte header and the samples, appended
// by each process that changes the speaker; the header's sizes follow.
#include "platform/devices/speaker_wav.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/devices/speaker_sound.h"
#include "platform/devices/square_wave.h"

namespace pc {
namespace {

// Keeps a sound file in step with the speaker state held in MachineState. Beginning writes an
// empty header and fixes both time origins. Advancing turns the given time into a sample position,
// renders the gap at the frequency set so far, writes it behind the earlier samples, rewrites the
// header and only then takes the new frequency. Finishing advances once more and clears the path,
// which serves as the on/off switch.
constexpr uint32_t kHeaderBytes = 44;
// The RIFF sizes are 32 bits: about 12 hours of sound, then the file stops.
constexpr uint64_t kMaxSamples = (0xFFFFFFFFull - kHeaderBytes) / 2;

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}

// The RIFF size leaves out the first 8 bytes of the file, hence 36 plus the data: 48000 samples
// give 96000 and 96036.
void header(unsigned char* h, uint64_t samples) {
  uint32_t data = uint32_t(samples * 2);
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, 1);  // mono
  put32(h + 24, SPEAKER_RATE);
  put32(h + 28, SPEAKER_RATE * 2);
  put16(h + 32, 2);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data);
}

// pwrite may take less than asked, so the rest goes out at the moved offset; a zero return counts
// as failure, which keeps the loop from spinning.
bool write_at(int fd, const void* data, size_t n, uint64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, off_t(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
    offset += uint64_t(w);
  }
  return true;
}

// Little-endian samples, whatever the host.
void to_le(int16_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint16_t v = uint16_t(s[i]);
    unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
    std::memcpy(&s[i], b, 2);
  }
}

}  // namespace

uint64_t speaker_wav_position(const MachineState* st, uint64_t machine_ms, int64_t host_ns) {
  const SpeakerWav& w = st->speaker_wav;
  if (st->clock_virtual) return machine_ms > w.origin_ms ? (machine_ms - w.origin_ms) * (SPEAKER_RATE / 1000) : 0;
  int64_t rel = host_ns - w.origin_ns;
  // Multiplying before dividing keeps fractions of a millisecond: 1,500,000 ns after the origin is
  // sample 72. Times before the origin give 0.
  return rel > 0 ? uint64_t(rel) * (SPEAKER_RATE / 1000) / 1000000 : 0;
}

bool speaker_wav_begin(MachineState* st, const std::string& path, unsigned volume, std::string& err) {
  SpeakerWav& w = st->speaker_wav;
  if (path.size() >= sizeof w.path) {
    err = "path is too long: " + path;
    return false;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  unsigned char h[kHeaderBytes];
  header(h, 0);
  if (fd < 0 || !write_at(fd, h, sizeof h, 0)) {
    // The message is built before the close, which may overwrite errno.
    err = "cannot write " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  std::memset(&w, 0, sizeof w);
  std::memcpy(w.path, path.c_str(), path.size() + 1);
  w.origin_ms = st->time_ms;
  w.origin_ns = host_now_ns();
  // Resting makes square_set below start a tone that is already sounding at phase 0.
  w.wave.resting = 1;
  w.wave.amplitude = square_amplitude(volume);
  square_set(w.wave, st->speaker_hz);
  return true;
}

void speaker_wav_advance(MachineState* st, uint64_t machine_ms, int64_t host_ns, unsigned hz) {
  SpeakerWav& w = st->speaker_wav;
  if (!w.path[0]) return;
  uint64_t to = speaker_wav_position(st, machine_ms, host_ns);
  if (to > kMaxSamples) to = kMaxSamples;
  // A time at or before the written end adds no samples, but the new frequency still takes effect.
  if (to > w.samples) {
    // Sound is the machine's side show: a file that cannot be written
    // (disk full, removed directory) leaves the program running as it was.
    int fd = ::open(w.path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      int16_t buf[4096];
      bool ok = true;
      while (ok && w.samples < to) {
        size_t n = size_t(to - w.samples < 4096 ? to - w.samples : 4096);
        square_render(w.wave, buf, n);
        to_le(buf, n);
        ok = write_at(fd, buf, n * 2, kHeaderBytes + w.samples * 2);
        // Counted only after the whole block is written, so the header below does not claim
        // samples that failed.
        if (ok) w.samples += n;
      }
      unsigned char h[kHeaderBytes];
      header(h, w.samples);
      write_at(fd, h, sizeof h, 0);
      ::close(fd);
    }
  }
  square_set(w.wave, hz);
}

void speaker_wav_finish(MachineState* st, uint64_t machine_ms, int64_t host_ns) {
  speaker_wav_advance(st, machine_ms, host_ns, 0);
  st->speaker_wav.path[0] = 0;
}

}  // namespace pc
