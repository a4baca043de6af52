// The speaker's sound inside the machine: the square wave, the ring of
// changes, the WAV file, the real-time player driven by a made-up request
// clock, the terminal bell, and the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "frontend/sound/speaker_player.h"
#include "frontend/terminal_bell.h"
#include "platform/devices/speaker_sound.h"
#include "platform/devices/speaker_wav.h"
#include "platform/devices/square_wave.h"
#include "platform/machine/machine.h"
#include "tests/unit/test_machine.h"

namespace {

constexpr int kMs = pc::SPEAKER_RATE / 1000;
constexpr int64_t kNsPerMs = 1000000;

// Lengths of the runs of equal sign (zeros count as their own sign).
std::vector<int> runs_of(const std::vector<int16_t>& s) {
  std::vector<int> runs;
  for (size_t i = 0; i < s.size();) {
    size_t k = i;
    auto sign = [](int16_t v) { return (v > 0) - (v < 0); };
    while (k < s.size() && sign(s[k]) == sign(s[i])) ++k;
    runs.push_back(int(k - i));
    i = k;
  }
  return runs;
}

std::vector<int16_t> render(pc::SquareWave& w, size_t n) {
  std::vector<int16_t> out(n);
  pc::square_render(w, out.data(), n);
  return out;
}

// ---- the square wave ---------------------------------------------------------

TEST(SquareWave, WholeFrequenciesHaveExactPeriodsAndTheAmplitudeOfTheVolume) {
  pc::SquareWave w{};
  w.resting = 1;
  w.amplitude = pc::square_amplitude(20);
  EXPECT_EQ(w.amplitude, 6553u);
  EXPECT_EQ(pc::square_amplitude(100), 32767u);
  EXPECT_EQ(pc::square_amplitude(0), 0u);
  pc::square_set(w, 1000);
  auto s = render(w, 48 * 10);
  EXPECT_EQ(runs_of(s), std::vector<int>(20, 24));  // high first: a fresh period
  EXPECT_EQ(s[0], 6553);
  EXPECT_EQ(s[24], -6553);
  // 220 Hz: 109.09 samples a half period, the runs take turns to average it.
  pc::square_set(w, 0);
  render(w, 1);
  pc::square_set(w, 220);
  auto r = runs_of(render(w, pc::SPEAKER_RATE));
  r.pop_back();
  long sum = 0;
  for (int x : r) {
    EXPECT_TRUE(x == 109 || x == 110) << x;
    sum += x;
  }
  EXPECT_EQ(r.size(), 439u);  // 220 periods a second, the last half cut off
  EXPECT_NEAR(double(sum) / r.size(), 48000.0 / 440, 0.01);
}

TEST(SquareWave, APitchChangeRunsOnAToneAfterSilenceStartsAfresh) {
  pc::SquareWave w{};
  w.resting = 1;
  w.amplitude = 100;
  pc::square_set(w, 1000);
  auto a = render(w, 12);  // half of a high half period
  pc::square_set(w, 500);  // the high half goes on at the new pitch: 12 + 24 samples
  auto b = render(w, 100);
  a.insert(a.end(), b.begin(), b.end());
  auto r = runs_of(a);
  EXPECT_EQ(r[0], 12 + 24);
  EXPECT_EQ(r[1], 48);
  // Silence, then a tone: high again from the start of a period.
  pc::square_set(w, 0);
  EXPECT_EQ(render(w, 5), std::vector<int16_t>(5, 0));
  pc::square_set(w, 1000);
  auto c = render(w, 30);
  EXPECT_EQ(runs_of(c), (std::vector<int>{24, 6}));
  EXPECT_GT(c[0], 0);
  // Beyond what the rate can carry: nothing.
  pc::square_set(w, 24000);
  EXPECT_EQ(render(w, 10), std::vector<int16_t>(10, 0));
}

// ---- the ring ------------------------------------------------------------------

TEST(SpeakerRing, AReaderTakesTheChangesAfterItAndLosesOnlyWhatTheRingCannotHold) {
  TestMachine tm;
  pc::MachineState* st = tm.st();
  pc::speaker_set(st, 440, 1, 10);
  pc::SpeakerReader r = pc::speaker_reader_now(st);
  pc::SpeakerChange got[pc::SPEAKER_RING_SLOTS];
  EXPECT_EQ(pc::speaker_read(st, r, got, pc::SPEAKER_RING_SLOTS), 0u);
  for (unsigned i = 0; i < 300; ++i) pc::speaker_set(st, 100 + i, 2 + i, 20 + i);
  size_t n = pc::speaker_read(st, r, got, pc::SPEAKER_RING_SLOTS);
  // The slot the writer would fill next may be half written: the oldest
  // whole change is the one after it.
  ASSERT_EQ(n, size_t(pc::SPEAKER_RING_SLOTS - 1));
  EXPECT_EQ(got[0].hz, 100u + 300 - (pc::SPEAKER_RING_SLOTS - 1));
  EXPECT_EQ(got[n - 1].hz, 399u);
  EXPECT_EQ(got[n - 1].machine_ms, 301u);
  EXPECT_EQ(got[n - 1].host_ns, 319);
  // In pieces as the caller has room.
  pc::speaker_set(st, 0, 400, 500);
  pc::speaker_set(st, 50, 401, 501);
  EXPECT_EQ(pc::speaker_read(st, r, got, 1), 1u);
  EXPECT_EQ(got[0].hz, 0u);
  EXPECT_EQ(pc::speaker_read(st, r, got, 5), 1u);
  EXPECT_EQ(got[0].hz, 50u);
}

TEST(SpeakerRing, TonesStartedAreCountedOncePerSilence) {
  TestMachine tm;
  pc::MachineState* st = tm.st();
  uint64_t before = st->speaker_starts;
  pc::speaker_set(st, 200, 0, 0);
  pc::speaker_set(st, 300, 0, 0);  // a new pitch is the same sound going on
  pc::speaker_set(st, 0, 0, 0);
  pc::speaker_set(st, 0, 0, 0);
  pc::speaker_set(st, 200, 0, 0);
  EXPECT_EQ(st->speaker_starts - before, 2u);
}

// ---- the WAV file -------------------------------------------------------------

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t((unsigned char)b[at]) | uint32_t((unsigned char)b[at + 1]) << 8 |
         uint32_t((unsigned char)b[at + 2]) << 16 | uint32_t((unsigned char)b[at + 3]) << 24;
}

TEST(SpeakerWav, SamplesFollowTheMachineClockAndTheFileIsWholeAfterEachChange) {
  TestMachine tm;  // headless: the virtual clock
  pc::MachineState* st = tm.st();
  st->time_ms = 1000;
  std::string path = tm.host("s.wav"), err;
  ASSERT_TRUE(pc::speaker_wav_begin(st, path, 50, err)) << err;
  EXPECT_EQ(slurp(path).size(), 44u);
  pc::speaker_set(st, 1000, 1010, 0);  // 10 ms of silence, then the tone
  std::string b = slurp(path);
  ASSERT_EQ(b.size(), 44u + 480 * 2);
  EXPECT_EQ(le32(b, 40), 960u);
  EXPECT_EQ(le32(b, 4), 36u + 960);
  pc::speaker_set(st, 0, 1015, 0);
  st->time_ms = 1020;
  pc::speaker_wav_finish(st, st->time_ms, 0);
  b = slurp(path);
  ASSERT_EQ(b.size(), 44u + 20 * kMs * 2);
  auto sample = [&](size_t i) { return int16_t(uint16_t((unsigned char)b[44 + 2 * i] | (unsigned char)b[45 + 2 * i] << 8)); };
  EXPECT_EQ(sample(479), 0);
  EXPECT_EQ(sample(480), 16383);  // the tone's first sample, volume 50
  EXPECT_EQ(sample(480 + 24), -16383);
  EXPECT_EQ(sample(480 + 5 * kMs - 1), -16383);
  EXPECT_EQ(sample(480 + 5 * kMs), 0);
  // Finished: further changes write nothing.
  pc::speaker_set(st, 440, 1030, 0);
  EXPECT_EQ(slurp(path).size(), 44u + 20 * kMs * 2);
}

TEST(SpeakerWav, OnTheRealClockTheHostTimeCounts) {
  TestMachine tm;
  pc::MachineState* st = tm.st();
  st->clock_virtual = 0;
  std::string err;
  ASSERT_TRUE(pc::speaker_wav_begin(st, tm.host("r.wav"), 20, err)) << err;
  int64_t origin = st->speaker_wav.origin_ns;
  EXPECT_EQ(pc::speaker_wav_position(st, 0, origin + 1500000), 72u);  // 1.5 ms
  EXPECT_EQ(pc::speaker_wav_position(st, 999999, origin - 5), 0u);  // machine time does not count
  EXPECT_FALSE(pc::speaker_wav_begin(st, tm.host("no/dir/x.wav"), 20, err));
  EXPECT_NE(err.find("no/dir/x.wav"), std::string::npos);
}

// ---- the real-time player -----------------------------------------------------

// A made-up device: a request for `buffer` samples every `period_ns`.
struct Device {
  pc::SpeakerPlayer& player;
  int buffer;
  int64_t now;
  std::vector<int16_t> out;
  int64_t period_ns = int64_t(buffer) * 1000000000 / pc::SPEAKER_RATE;  // a slower one lags behind
  void request(int64_t late_ns = 0) {
    std::vector<int16_t> b(static_cast<size_t>(buffer));
    player.render(b.data(), b.size(), now + late_ns);
    out.insert(out.end(), b.begin(), b.end());
    now += period_ns;
  }
  void until(int64_t t) {
    while (now <= t) request();
  }
};

struct Sound {
  long long start, length;
};
std::vector<Sound> sounds(const std::vector<int16_t>& s) {
  std::vector<Sound> out;
  for (size_t i = 0; i < s.size();) {
    if (!s[i]) {
      ++i;
      continue;
    }
    size_t k = i;
    while (k < s.size() && s[k]) ++k;
    out.push_back({(long long)i, (long long)(k - i)});
    i = k;
  }
  return out;
}

constexpr int kBuffer = 288;  // 6 ms
constexpr int64_t kT0 = 1000 * kNsPerMs;

TEST(SpeakerPlayer, ToneShorterThanABufferKeepsItsLengthAndSoundsTheDelayAfterItsChange) {
  TestMachine tm;
  pc::MachineState* st = tm.st();
  pc::SpeakerPlayer p(st, 1000, kBuffer);
  EXPECT_EQ(p.delay_ns(), 12 * kNsPerMs);
  Device d{p, kBuffer, kT0, {}};
  d.request();
  // Changes made between requests, 20 ms apart, at odd times.
  d.until(kT0 + 31 * kNsPerMs);
  pc::speaker_set(st, 50, 0, kT0 + 33 * kNsPerMs + 123456);
  d.until(kT0 + 53 * kNsPerMs);
  pc::speaker_set(st, 0, 0, kT0 + 53 * kNsPerMs + 123456);
  d.until(kT0 + 100 * kNsPerMs);
  auto heard = sounds(d.out);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].length, 20 * kMs);
  // Stream position 0 is the first request, at kT0.
  EXPECT_NEAR(heard[0].start, (33 + 12) * kMs + 6, 1);
  auto s = p.last_start();
  EXPECT_EQ(s.count, 1u);
  EXPECT_EQ(s.change_ns, kT0 + 33 * kNsPerMs + 123456);
  EXPECT_NEAR(double(s.stream_ns - s.change_ns), double(p.delay_ns()), 1e9 / pc::SPEAKER_RATE);
  EXPECT_LE(s.request_ns - s.change_ns, p.delay_ns());
  EXPECT_TRUE(p.played_out());
}

TEST(SpeakerPlayer, BackToBackTonesJoinWithoutAGap) {
  TestMachine tm;
  pc::MachineState* st = tm.st();
  pc::SpeakerPlayer p(st, 1000, kBuffer);
  Device d{p, kBuffer, kT0, {}};
  d.request();
  for (int k = 0; k < 8; ++k) {  // the remover's typing: 40 ms a pitch
    pc::speaker_set(st, 19 + k, 0, kT0 + (10 + 40 * k) * kNsPerMs);
    d.until(kT0 + (10 + 40 * (k + 1)) * kNsPerMs - kNsPerMs);
  }
  pc::speaker_set(st, 0, 0, kT0 + (10 + 320) * kNsPerMs);
  d.until(kT0 + 400 * kNsPerMs);
  auto heard = sounds(d.out);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].length, 320 * kMs);
}

TEST(SpeakerPlayer, LateAndStalledRequestsDoNotChangeATonesLength) {
  const int64_t lates[] = {0, 4 * kNsPerMs, 11 * kNsPerMs};
  for (int64_t late : lates) {
    SCOPED_TRACE(late);
    TestMachine tm;
    pc::MachineState* st = tm.st();
    pc::SpeakerPlayer p(st, 1000, kBuffer);
    Device d{p, kBuffer, kT0, {}};
    d.request();
    pc::speaker_set(st, 200, 0, kT0 + 3 * kNsPerMs);
    d.until(kT0 + 40 * kNsPerMs);
    d.request(late);  // one request comes late, the device's stream stalls
    d.now += late;
    d.until(kT0 + 103 * kNsPerMs);
    pc::speaker_set(st, 0, 0, kT0 + 103 * kNsPerMs);
    d.until(kT0 + 200 * kNsPerMs);
    auto heard = sounds(d.out);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].length, 100 * kMs);
  }
}

TEST(SpeakerPlayer, AfterAStallTheNextSilenceBringsTheDelayBack) {
  TestMachine tm;
  pc::MachineState* st = tm.st();
  pc::SpeakerPlayer p(st, 1000, kBuffer);
  Device d{p, kBuffer, kT0, {}};
  d.request();
  d.until(kT0 + 30 * kNsPerMs);
  d.now += 50 * kNsPerMs;  // the device took nothing for 50 ms
  d.until(kT0 + 120 * kNsPerMs);
  pc::speaker_set(st, 440, 0, kT0 + 121 * kNsPerMs);
  d.until(kT0 + 150 * kNsPerMs);
  pc::speaker_set(st, 0, 0, kT0 + 151 * kNsPerMs);
  d.until(kT0 + 200 * kNsPerMs);
  auto s = p.last_start();
  EXPECT_NEAR(double(s.stream_ns - s.change_ns), double(p.delay_ns()), 1e9 / pc::SPEAKER_RATE + kNsPerMs);
  auto heard = sounds(d.out);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].length, 30 * kMs);
}

// A device whose stream runs at 60 % of the host's clock (a driver that
// sleeps too long): the installer's typing ticks keep their 20 ms, and each
// starts within a request of its delay instead of ever later.
TEST(SpeakerPlayer, AStreamSlowerThanTheHostKeepsTheDelayBounded) {
  TestMachine tm;
  pc::MachineState* st = tm.st();
  pc::SpeakerPlayer p(st, 1000, kBuffer);
  Device d{p, kBuffer, kT0, {}};
  d.period_ns = 10 * kNsPerMs;
  d.request();
  for (int k = 0; k < 20; ++k) {
    int64_t at = kT0 + (5 + 110 * k) * kNsPerMs;
    d.until(at);
    pc::speaker_set(st, 50, 0, at);
    d.until(at + 20 * kNsPerMs);
    pc::speaker_set(st, 0, 0, at + 20 * kNsPerMs);
    d.until(at + 100 * kNsPerMs);
    auto s = p.last_start();
    ASSERT_EQ(s.count, uint64_t(k + 1));
    EXPECT_LE(s.request_ns - s.change_ns, p.delay_ns() + d.period_ns) << "tick " << k;
  }
  auto heard = sounds(d.out);
  ASSERT_EQ(heard.size(), 20u);
  for (const Sound& h : heard) EXPECT_EQ(h.length, 20 * kMs);
}

TEST(SpeakerPlayer, PlayedOutOnlyWhenEveryChangeHasSoundedAndSilenceFollows) {
  TestMachine tm;
  pc::MachineState* st = tm.st();
  pc::SpeakerPlayer p(st, 1000, kBuffer);
  Device d{p, kBuffer, kT0, {}};
  d.request();
  EXPECT_TRUE(p.played_out());
  pc::speaker_set(st, 300, 0, kT0 + 7 * kNsPerMs);
  EXPECT_FALSE(p.played_out()) << "a change not taken yet";
  d.request();
  EXPECT_FALSE(p.played_out());
  pc::speaker_set(st, 0, 0, kT0 + 9 * kNsPerMs);
  d.request();
  EXPECT_FALSE(p.played_out()) << "the silence is still to come";
  d.until(kT0 + 40 * kNsPerMs);
  EXPECT_TRUE(p.played_out());
  EXPECT_EQ(sounds(d.out).size(), 1u);
}

TEST(SpeakerPlayer, ASpeakerAlreadySoundingSoundsFromTheStart) {
  TestMachine tm;
  pc::MachineState* st = tm.st();
  pc::speaker_set(st, 500, 0, kT0);
  pc::SpeakerPlayer p(st, 1000, kBuffer);
  Device d{p, kBuffer, kT0, {}};
  d.request();
  EXPECT_NE(d.out[0], 0);
  EXPECT_FALSE(p.played_out());
}

// ---- the terminal bell ----------------------------------------------------------

TEST(TerminalBell, OncePerToneNotTooOftenWithThePitchOnTheLinuxConsole) {
  TestMachine tm;
  pc::MachineState* st = tm.st();
  const char* term = std::getenv("TERM");
  std::string saved = term ? term : "";
  setenv("TERM", "xterm", 1);
  pc::speaker_set(st, 200, 0, 0);
  EXPECT_EQ(pc::terminal_bell_due(st, kT0), "") << "the bell is not this run's output";
  st->speaker_sink = pc::SINK_BELL;
  st->speaker_bell_starts = st->speaker_starts;
  pc::speaker_set(st, 0, 0, 0);
  EXPECT_EQ(pc::terminal_bell_due(st, kT0), "");
  pc::speaker_set(st, 200, 0, 0);
  EXPECT_EQ(pc::terminal_bell_due(st, kT0), "\a");
  EXPECT_EQ(pc::terminal_bell_due(st, kT0 + kNsPerMs), "") << "once per tone";
  pc::speaker_set(st, 0, 0, 0);
  pc::speaker_set(st, 300, 0, 0);
  EXPECT_EQ(pc::terminal_bell_due(st, kT0 + 100 * kNsPerMs), "") << "too soon after the last bell";
  EXPECT_EQ(pc::terminal_bell_due(st, kT0 + 400 * kNsPerMs), "") << "that tone was let go, not kept for later";
  setenv("TERM", "linux", 1);
  pc::speaker_set(st, 0, 0, 0);  // the tone ended before the frontend looked: its pitch still counts
  pc::speaker_set(st, 220, 0, 0);
  pc::speaker_set(st, 0, 0, 0);
  EXPECT_EQ(pc::terminal_bell_due(st, kT0 + 800 * kNsPerMs), "\x1b[10;220]\x1b[11;100]\a\x1b[10]\x1b[11]");
  if (saved.empty()) unsetenv("TERM");
  else setenv("TERM", saved.c_str(), 1);
}

// ---- the settings -----------------------------------------------------------------

TEST(SpeakerSettings, VolumeAndOutputAreChecked) {
  const struct {
    const char* assignment;
    bool ok;
  } cases[] = {
      {"speaker.volume=0", true},     {"speaker.volume=100", true},      {"speaker.volume=101", false},
      {"speaker.volume=-1", false},   {"speaker.volume=loud", false},    {"speaker.output=auto", true},
      {"speaker.output=sdl", true},   {"speaker.output=bell", true},     {"speaker.output=none", true},
      {"speaker.output=wav:a.wav", true}, {"speaker.output=wav:", false}, {"speaker.output=pulse", false},
  };
  for (const auto& c : cases) {
    pc::SettingMap m = pc::settings_defaults();
    std::string err;
    EXPECT_EQ(pc::settings_apply(c.assignment, m, err), c.ok) << c.assignment << ": " << err;
    if (!c.ok) {
      EXPECT_NE(err.find(std::string(c.assignment).substr(0, 14)), std::string::npos) << err;
    }
  }
  EXPECT_EQ(pc::settings_defaults()["speaker.volume"], "20");
  EXPECT_EQ(pc::settings_defaults()["speaker.output"], "auto");
}

}  // namespace
