// The speaker heard: the suite's tones as the sound outputs write them,
// held against the trace's tone and silence events.
//
// - wav: in a headless run (virtual clock): the file's timeline is machine
//   time, so every sample is where the trace says, exactly: sound inside
//   each tone, zeros elsewhere, the pitch from the wave's half periods.
// - The host's sound system through SDL2's disk audio driver, which writes
//   the samples the real output path produced, with the real clock (a
//   headless run with clock.mode=real, or a person's run in a tmux pane).
//   Its timeline is the stream's: the tones are found in the samples and
//   compared one by one with the trace (tolerances below).
// - The terminal bell, when no sound system is reachable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/e2e/changer_fixture.h"
#include "tests/e2e/installer_fixture.h"
#include "tests/support/dospc_run.h"
#include "tests/support/sound_file.h"

namespace {

using testpc::HeardTone;
using testpc::Machine;

using testpc::SaidTone;
using testpc::shell;
const auto& quote = testpc::shell_quote;

constexpr long long kPerMs = testpc::kSoundRate / 1000;
constexpr int kAmplitude = 20 * 32767 / 100;  // speaker.volume's default

// Real-time tolerances. The trace's times are whole milliseconds of the
// real clock (each may be up to 1 ms early), and the program takes its time
// stamp a few microseconds from the change itself:
// - a tone's length: within 2 ms of the trace's;
// - the distance from one tone's start to the next: at most 3 ms longer
//   than the trace's, and at most 3 ms + 25 % shorter. SDL's disk driver
//   sleeps in whole milliseconds after each buffer and stalls when the host
//   is busy, so its stream runs slower than the host's clock (2 % on an
//   idle host, 10 % seen on a loaded one); the player takes the difference
//   up in the silence between tones (which keeps the delay of a real
//   device's stream where it is), so the file's gaps come out shorter.
// A change of pitch without silence between is found to within half a
// period of the pitch before it (at most 0.5 ms for the installer's).
constexpr long long kLengthSlack = 2 * kPerMs;
constexpr long long kStartSlack = 3 * kPerMs;
constexpr double kStreamLag = 0.25;

// ---- the machines --------------------------------------------------------

const std::string kBostar = "C:\\TRELMO4\\BOSTAR4.EXE";

void copy_binary(Machine& m, const std::string& binary, const std::string& dos_path) {
  m.write_file(dos_path, testpc::read_host_file(testpc::bin_dir() + "/" + binary));
}

struct SoundCase {
  const char* name;
  std::function<void(Machine&)> prepare;
  std::function<testpc::Run(Machine&)> run;
  int status;
  bool rising = false;  // the remover's typing: each pitch sounds for less than its period
  std::string launcher_says = "";  // what dospc writes on the host's stderr
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

const std::vector<SoundCase>& cases() {
  static const std::vector<SoundCase> all = {
      {"ChangerRefusedKey",
       [](Machine& m) { m.write_file(changer_test::kController, changer_test::controller("secret")); },
       [](Machine& m) { return m.run("kivret4", "{wait}secret{wait}ab{Tab}{wait}{Esc}"); }, 0},
      {"BootWrongPassword",
       [](Machine& m) {
         m.write_file(changer_test::kController, changer_test::controller("secret"));
         copy_binary(m, "bostar4", kBostar);
         m.write_file("C:\\CONFIG.SYS", "SWITCHES=/F\r\nINSTALL=" + kBostar + "\r\n");
       },
       [](Machine& m) { return m.boot("{wait}zzzzzz"); }, pc::EXIT_STALLED},
      {"InstallerTypingAndSuccess", [](Machine& m) { installer_test::make_distribution(m); },
       [](Machine& m) { return m.run("installer", installer_test::kInstallKeys); }, pc::EXIT_RESTARTED, false,
       "dospc: the program restarted the machine (status 125); a headless run\nends there: 'dospc boot' boots the "
       "machine.\n"},
      {"RemoverRisingTyping",
       [](Machine& m) {
         m.write_file("C:\\TRELMO4\\PEXTRO.EXE", "");
         copy_binary(m, "sovlan", "C:\\TRELMO4\\SOVLAN.EXE");
         m.write_file("C:\\CONFIG.SYS", "FILES=30\r\nBUFFERS=20\r\n");
         m.set("dos.cwd=C:\\TRELMO4");
       },
       [](Machine& m) { return m.run("pextro", "{Enter}{wait}x"); }, 0, true},
      // A program killed while its tone sounds: the next program of the
      // boot runs in silence.
      {"CrashWhileATone",
       [](Machine& m) {
         copy_binary(m, "probe", "C:\\PROBE.EXE");
         m.write_file("C:\\CONFIG.SYS",
                      "SWITCHES=/F\r\nINSTALL=C:\\PROBE.EXE tone 440 wait 60 crash\r\n"
                      "INSTALL=C:\\PROBE.EXE wait 200\r\n");
       },
       [](Machine& m) { return m.boot(""); }, 0, false, "dospc: C:\\PROBE.EXE was killed by signal 6 (Aborted)\n"},
  };
  return all;
}

// Tones that follow each other without silence between. The remover's
// messages are such chains: the pitch rises by one each 40 ms character,
// from 19 Hz (the characters before are silent) to the last, then silence.
std::vector<std::vector<SaidTone>> chains_of(const std::vector<SaidTone>& said) {
  std::vector<std::vector<SaidTone>> chains;
  for (const SaidTone& t : said) {
    if (chains.empty() || t.start_ms != chains.back().back().end_ms) chains.emplace_back();
    chains.back().push_back(t);
  }
  return chains;
}

// `timed`: on the virtual clock, where each character takes its 40 ms exactly.
void expect_typing_chain(const std::vector<SaidTone>& chain, bool timed) {
  ASSERT_GE(chain.size(), 8u);
  EXPECT_EQ(chain.front().hz, 19u);
  for (size_t k = 0; k < chain.size(); ++k) {
    EXPECT_EQ(chain[k].hz, 19u + k);
    if (timed) {
      EXPECT_EQ(chain[k].end_ms - chain[k].start_ms, 40);
    }
  }
}

// What the trace must show of each case, whatever the output.
// `timed`: on the virtual clock (on the real one a busy host may run a
// program late).
void expect_case_trace(const SoundCase& c, const testpc::Run& run, bool timed) {
  auto said = testpc::said_tones(run);
  std::string name = c.name;
  if (name == "ChangerRefusedKey") {
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].hz, 200u);
  } else if (name == "BootWrongPassword") {
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].hz, 220u);
  } else if (name == "InstallerTypingAndSuccess") {
    EXPECT_EQ(said.size(), 49u + 19u + 6u);
  } else if (name == "RemoverRisingTyping") {
    auto chains = chains_of(said);
    ASSERT_GE(chains.size(), 2u);
    for (const auto& chain : chains) expect_typing_chain(chain, timed);
  } else if (name == "CrashWhileATone") {
    ASSERT_EQ(run.of("crash").size(), 1u);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].hz, 440u);
    // At the crash: the same ms on the virtual clock; on the real one the
    // launcher's next step may fall into the next ms.
    long long late = said[0].end_ms - run.of("crash")[0].t;
    if (timed) {
      EXPECT_EQ(late, 0) << "the launcher turns the speaker off at the crash";
    } else {
      EXPECT_TRUE(late >= 0 && late <= 5) << "the launcher turns the speaker off at the crash, " << late << " ms after";
    }
  }
}

// The wave of a rising chain in s[start, start + length): as many sign
// changes as the pitches make in their times (within `slack`), and each
// whole half period no longer than the one before (a sample of rounding).
void expect_rising(const std::vector<int16_t>& s, long long start, long long length,
                   const std::vector<SaidTone>& chain, int slack) {
  // The wave turns at each half cycle: those its pitches complete up to
  // the last sample (the step past it does not count).
  long long steps = 0;  // of 1/48000 cycle
  for (const SaidTone& t : chain) steps += (long long)t.hz * (t.end_ms - t.start_ms) * kPerMs;
  steps -= chain.back().hz;
  EXPECT_NEAR(testpc::sign_changes(s, start, length), steps / (testpc::kSoundRate / 2), slack);
  auto runs = testpc::half_periods(s, start, length);
  ASSERT_GE(runs.size(), 3u);
  for (size_t k = 1; k + 1 < runs.size(); ++k) {
    EXPECT_LE(runs[k], runs[k - 1] + 1) << "half period " << k << " is longer than the one before";
    EXPECT_GE(runs[k], testpc::kSoundRate / (2 * long(chain.back().hz)) - 1);
    EXPECT_LE(runs[k], testpc::kSoundRate / (2 * long(chain.front().hz)) + 1);
  }
}

// ---- wav: in a headless run, exact ----------------------------------------

class WavHeadless : public ::testing::TestWithParam<SoundCase> {};

TEST_P(WavHeadless, EverySampleIsWhereTheTraceSays) {
  const SoundCase& c = GetParam();
  Machine m;
  c.prepare(m);
  m.set("speaker.output=wav:speaker.wav");
  testpc::Run run = c.run(m);
  ASSERT_EQ(run.status, c.status) << run.launcher_stderr;
  EXPECT_EQ(run.launcher_stderr, c.launcher_says);
  expect_case_trace(c, run, true);
  std::vector<int16_t> s;
  std::string err;
  ASSERT_TRUE(testpc::read_wav(m.dir() + "/speaker.wav", s, err)) << err;

  // Sample 0 is the run's start; the file ends with the run.
  const long long origin = run.events.front().t;
  EXPECT_EQ((long long)s.size(), (run.events.back().t - origin) * kPerMs);
  auto said = testpc::said_tones(run);
  std::vector<char> inside(s.size(), 0);
  for (const SaidTone& t : said)
    for (long long i = (t.start_ms - origin) * kPerMs; i < (t.end_ms - origin) * kPerMs && i < (long long)s.size(); ++i)
      inside[size_t(i)] = 1;
  long long wrong = 0, first_wrong = -1, bad_level = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((s[i] != 0) != (inside[i] != 0)) {
      if (first_wrong < 0) first_wrong = (long long)i;
      ++wrong;
    }
    if (s[i] != 0 && s[i] != kAmplitude && s[i] != -kAmplitude) ++bad_level;
  }
  EXPECT_EQ(wrong, 0) << "first at sample " << first_wrong << ", machine time " << origin + first_wrong / kPerMs;
  EXPECT_EQ(bad_level, 0) << "samples of another amplitude than volume 20's";

  for (const SaidTone& t : said) {
    long long start = (t.start_ms - origin) * kPerMs, length = (t.end_ms - t.start_ms) * kPerMs;
    if (length < testpc::kSoundRate / long(t.hz)) continue;  // shorter than its period: the chain's check below
    EXPECT_NEAR(testpc::frequency_in(s, start, length), t.hz, t.hz * 0.02) << "tone at " << t.start_ms;
  }
  if (c.rising) {
    for (const auto& chain : chains_of(said)) {
      long long start = (chain.front().start_ms - origin) * kPerMs;
      expect_rising(s, start, (chain.back().end_ms - chain.front().start_ms) * kPerMs, chain, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sound, WavHeadless, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// sox, another reader of WAV files, agrees: the header, the length and the
// pitch of the changer's refused-key tone (its file holds only that tone).
TEST(WavHeadlessSox, SoxHearsTheRefusedKeyAs200HzFor100Ms) {
  if (shell("sox --version").first != 0) GTEST_SKIP() << "sox is not installed";
  Machine m;
  cases()[0].prepare(m);
  m.set("speaker.output=wav:speaker.wav");
  testpc::Run run = cases()[0].run(m);
  ASSERT_EQ(run.status, 0);
  const std::string wav = quote(m.dir() + "/speaker.wav");
  const struct {
    const char* option;
    const char* says;
  } infos[] = {{"-r", "48000\n"}, {"-c", "1\n"}, {"-b", "16\n"}, {"-s", "4800\n"}};
  for (const auto& i : infos) EXPECT_EQ(shell(std::string("sox --i ") + i.option + " " + wav).second, i.says) << i.option;
  // Its frequency estimate is a sine's: the square wave's overtones go first.
  auto [stat_status, stat] = shell("sox " + wav + " -n sinc -300 stat");
  ASSERT_EQ(stat_status, 0) << stat;
  size_t at = stat.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << stat;
  EXPECT_NEAR(std::atof(stat.c_str() + at + 18), 200, 8) << stat;
}

// A wav: file of a run on the real clock follows the host's time: two
// refused keys, their tones as long and as far apart as the trace says.
TEST(WavRealClock, TonesKeepTheirRealTimes) {
  Machine m;
  cases()[0].prepare(m);
  m.set("speaker.output=wav:speaker.wav");
  m.set("clock.mode=real");
  testpc::Run run = m.run("kivret4", "{wait}secret{wait}ab{Tab}{wait}ab{Tab}{wait}{Esc}");
  ASSERT_EQ(run.status, 0);
  std::vector<int16_t> s;
  std::string err;
  ASSERT_TRUE(testpc::read_wav(m.dir() + "/speaker.wav", s, err)) << err;
  auto said = testpc::said_tones(run);
  auto heard = testpc::heard_tones(s);
  ASSERT_EQ(said.size(), 2u);
  ASSERT_EQ(heard.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(heard[k].hz, 200, 4);
    EXPECT_NEAR(heard[k].length, (said[k].end_ms - said[k].start_ms) * kPerMs, kLengthSlack);
  }
  EXPECT_NEAR(heard[1].start - heard[0].start, (said[1].start_ms - said[0].start_ms) * kPerMs, kStartSlack);
  // The file goes on to the run's end, in silence.
  EXPECT_GE((long long)s.size() + kStartSlack, heard[0].start + (run.events.back().t - said[0].start_ms) * kPerMs);
}

// ---- the host's sound system, through SDL's disk driver -------------------

bool have_sdl() {
#ifdef DOSPC_HAVE_SDL2
  return true;
#else
  return false;
#endif
}

// The tones heard against the tones said; `tail_ms` of silence at the end.
void expect_heard_as_said(const std::vector<int16_t>& s, const std::vector<SaidTone>& said, bool rising) {
  ASSERT_FALSE(said.empty());
  std::vector<HeardTone> heard = testpc::heard_tones(s);
  if (rising) {
    // Each chain is one stretch of sound, as long as the chain, its half
    // periods rising.
    auto chains = chains_of(said);
    long long at = 0;
    for (const auto& chain : chains) {
      while (at < (long long)s.size() && s[size_t(at)] == 0) ++at;
      long long end = at;
      while (end < (long long)s.size() && s[size_t(end)] != 0) ++end;
      ASSERT_GT(end, at) << "a chain of tones is missing";
      EXPECT_NEAR(end - at, (chain.back().end_ms - chain.front().start_ms) * kPerMs, kLengthSlack);
      expect_rising(s, at, end - at, chain, 2);
      at = end;
    }
    while (at < (long long)s.size() && s[size_t(at)] == 0) ++at;
    EXPECT_EQ(at, (long long)s.size()) << "sound after the last chain";
  } else {
    ASSERT_EQ(heard.size(), said.size());
    for (size_t k = 0; k < said.size(); ++k) {
      SCOPED_TRACE("tone " + std::to_string(k) + " at machine time " + std::to_string(said[k].start_ms));
      EXPECT_NEAR(heard[k].hz, said[k].hz, said[k].hz * 0.02);
      EXPECT_NEAR(heard[k].length, (said[k].end_ms - said[k].start_ms) * kPerMs, kLengthSlack);
    }
    for (size_t k = 1; k < said.size(); ++k) {
      SCOPED_TRACE("tone " + std::to_string(k) + " at machine time " + std::to_string(said[k].start_ms));
      const double apart = double(said[k].start_ms - said[k - 1].start_ms) * kPerMs;
      const double got = double(heard[k].start - heard[k - 1].start);
      EXPECT_LE(got, apart + kStartSlack) << "later than the tone before it allows";
      EXPECT_GE(got, apart * (1 - kStreamLag) - kStartSlack) << "earlier than the tone before it allows";
    }
  }
  // The output ends in silence.
  const HeardTone& last = heard.back();
  EXPECT_GE((long long)s.size() - (last.start + last.length), 5 * kPerMs) << "no silence after the last tone";
}

class SdlRealClock : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SdlRealClock, TheTonesOfTheTraceAreHeard) {
  if (!have_sdl()) GTEST_SKIP() << "built without SDL2";
  const SoundCase& c = GetParam();
  Machine m;
  c.prepare(m);
  m.set("speaker.output=sdl");
  m.set("clock.mode=real");
  const std::string raw = m.dir() + "/disk.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  testpc::Run run = c.run(m);
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(run.status, c.status) << run.launcher_stderr;
  EXPECT_EQ(run.launcher_stderr, c.launcher_says);
  expect_case_trace(c, run, false);
  expect_heard_as_said(testpc::read_raw_s16(raw), testpc::said_tones(run), c.rising);
}

INSTANTIATE_TEST_SUITE_P(Sound, SdlRealClock, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SdlOutput, AskedForWithoutASoundSystemIsALaunchError) {
  if (!have_sdl()) GTEST_SKIP() << "built without SDL2";
  Machine m;
  m.set("speaker.output=sdl");
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testpc::Run run = m.run("probe", "", {"exit", "0"});
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(run.status, pc::EXIT_LAUNCH_ERROR);
  EXPECT_NE(run.launcher_stderr.find("speaker.output=sdl"), std::string::npos) << run.launcher_stderr;
  EXPECT_TRUE(run.of("start").empty());
}

TEST(WavOutput, AFileThatCannotBeMadeIsALaunchError) {
  Machine m;
  m.set("speaker.output=wav:no/such/dir/x.wav");
  testpc::Run run = m.run("probe", "", {"exit", "0"});
  EXPECT_EQ(run.status, pc::EXIT_LAUNCH_ERROR);
  EXPECT_NE(run.launcher_stderr.find("speaker.output=wav:"), std::string::npos) << run.launcher_stderr;
}

// ---- a person at a terminal -----------------------------------------------

bool have_tmux() { return shell("tmux -V").first == 0; }

template <class F>
bool eventually(F ready, double seconds = 15) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The changer in an 80x25 tmux pane, as a person runs it: its output to
// the terminal is kept (pipe-pane), the keys are typed as the trace shows
// it waiting for them: the password, two refused keys half a second
// apart, Esc.
class Pane {
 public:
  explicit Pane(const Machine& m) : dir_(m.dir()) {
    socket_ = "dospc-sound-" + std::to_string(getpid());
    std::ofstream(dir_ + "/tmux.conf") << "set -g status off\nset -g remain-on-exit on\n";
  }
  ~Pane() { tmux("kill-server"); }

  std::pair<int, std::string> tmux(const std::string& args) const {
    return shell("env -u TMUX LANG=C.UTF-8 tmux -u -L " + socket_ + " -f " + quote(dir_ + "/tmux.conf") + " " + args);
  }

  // Runs the changer with `env` before dospc; true when it ended.
  bool run_changer(const std::string& env) {
    trace_ = dir_ + "/pane.jsonl";
    std::ofstream(dir_ + "/pane.sh") << env << " " << quote(testpc::bin_dir() + "/dospc") << " --machine "
                                     << quote(dir_) << " --trace " << quote(trace_) << " "
                                     << quote(testpc::bin_dir() + "/kivret4") << "\n";
    if (tmux("new-session -d -x 80 -y 25 -s t " + quote("sh " + quote(dir_ + "/pane.sh"))).first != 0) return false;
    tmux("pipe-pane -t t -o " + quote("cat >> " + quote(dir_ + "/pane.out")));
    auto waits = [&](size_t n) { return eventually([&] { return count(trace_, "\"key_wait\"") >= n; }); };
    if (!waits(1)) return false;
    tmux("send-keys -t t -l secret");
    if (!waits(2)) return false;
    tmux("send-keys -t t -l ab");
    tmux("send-keys -t t Tab");
    if (!eventually([&] { return count(trace_, "\"silence\"") >= 1; }) || !waits(3)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tmux("send-keys -t t -l ab");
    tmux("send-keys -t t Tab");
    if (!eventually([&] { return count(trace_, "\"silence\"") >= 2; }) || !waits(4)) return false;
    tmux("send-keys -t t Escape");
    return eventually([&] { return tmux("display -p -t t '#{pane_dead}'").second.rfind("1", 0) == 0; });
  }

  std::string output() const { return testpc::read_host_file(dir_ + "/pane.out"); }
  testpc::Run trace() const {
    testpc::Run run;
    std::string text = testpc::read_host_file(trace_);
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
      std::string line = text.substr(at, nl - at);
      testpc::Event e;
      e.json = line;
      auto field = [&](const std::string& key) {
        size_t k = line.find("\"" + key + "\":");
        return k == std::string::npos ? std::string() : line.substr(k + key.size() + 3);
      };
      std::string ev = field("ev");
      e.ev = ev.substr(1, ev.find('"', 1) - 1);
      e.t = std::atoll(field("t").c_str());
      run.events.push_back(e);
    }
    return run;
  }

 private:
  static size_t count(const std::string& path, const std::string& what) {
    std::string text = testpc::read_host_file(path);
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  std::string dir_, socket_, trace_;
};

size_t bells(const std::string& out) {
  size_t n = 0;
  for (char c : out) n += c == '\a';
  return n;
}

TEST(SoundInATerminal, AutoPlaysTheToneThroughTheSoundSystemWithoutABell) {
  if (!have_sdl()) GTEST_SKIP() << "built without SDL2";
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Machine m;
  cases()[0].prepare(m);
  Pane pane(m);
  const std::string raw = m.dir() + "/disk.raw";
  ASSERT_TRUE(pane.run_changer("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + quote(raw)));
  testpc::Run run = pane.trace();
  auto said = testpc::said_tones(run);
  ASSERT_EQ(said.size(), 2u);
  expect_heard_as_said(testpc::read_raw_s16(raw), said, false);
  EXPECT_EQ(bells(pane.output()), 0u);
}

// No sound system: the bell rings once for each tone; on the Linux console
// it takes the tone's pitch, and the console's defaults come back after it.
TEST(SoundInATerminal, WithoutASoundSystemTheBellRingsOncePerTone) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  // "bell" is asked for where SDL could play (its disk driver).
  const struct {
    const char* name;
    const char* output;
    std::string env;
    std::string each;
  } variants[] = {
      {"auto", "auto", "SDL_AUDIODRIVER=no-such-driver", "\a"},
      {"bell", "bell", "SDL_AUDIODRIVER=disk", "\a"},
      {"linux console", "auto", "SDL_AUDIODRIVER=no-such-driver TERM=linux",
       "\x1b[10;200]\x1b[11;100]\a\x1b[10]\x1b[11]"},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    Machine m;
    cases()[0].prepare(m);
    std::ofstream(m.dir() + "/machine.ini") << "[speaker]\noutput = " << v.output << "\n";
    Pane pane(m);
    ASSERT_TRUE(pane.run_changer(v.env + " SDL_DISKAUDIOFILE=" + quote(m.dir() + "/disk.raw")));
    EXPECT_EQ(testpc::said_tones(pane.trace()).size(), 2u);
    std::string out = pane.output();
    EXPECT_EQ(bells(out), 2u);
    size_t first = out.find(v.each);
    EXPECT_NE(first, std::string::npos);
    if (first != std::string::npos) {
      EXPECT_NE(out.find(v.each, first + 1), std::string::npos);
    }
    EXPECT_FALSE(std::ifstream(m.dir() + "/disk.raw").good()) << "SDL played as well";
  }
}

}  // namespace
