// The window on a display server: what it shows equals the --screen PNG of
// the same moment, pixel for pixel; keys typed reach the program; the one
// window stays through spawns and restarts; resizing and fullscreen keep
// 4:3; the screenshot key writes what the window shows.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "frontend/pc_font.h"
#include "frontend/screen_picture.h"
#include "platform/machine/machine.h"
#include "tests/window/window_fixture.h"

namespace {

using testpc::Machine;
using wintest::Xvfb;

std::string host_file(const std::string& path) { return testpc::read_host_file(path); }

// dospc --window on `m` at scale 1 without blinking (as the PNG draws it).
struct WindowRun {
  WindowRun(const Xvfb& x, Machine& m, const std::vector<std::string>& program, const std::string& extra_set = "")
      : x_(x), m_(m) {
    std::vector<std::string> words = {testpc::bin_dir() + "/dospc", "--window",           "--machine",
                                      m.dir(),                      "--set",              "display.scale=1",
                                      "--set",                      "display.blink=off", "--trace",
                                      m.dir() + "/window-trace.jsonl"};
    if (!extra_set.empty()) words.insert(words.end(), {"--set", extra_set});
    words.push_back("--");
    words.insert(words.end(), program.begin(), program.end());
    pid = wintest::start(words, x.display(), m.dir() + "/window-stderr.txt");
    win = x.window_of(pid);
  }
  ~WindowRun() {
    if (pid > 0 && !ended) wintest::finish(pid, 0);
  }
  int end(double seconds = 10) {
    ended = true;
    return wintest::finish(pid, seconds);
  }
  std::string stderr_text() const { return testpc::read_host_file(m_.dir() + "/window-stderr.txt"); }
  // The program's key reads in the trace, in order.
  std::vector<long long> keys_read() const {
    std::vector<long long> codes;
    std::istringstream in(testpc::read_host_file(m_.dir() + "/window-trace.jsonl"));
    for (std::string line; std::getline(in, line);) {
      size_t at = line.find("\"ev\":\"key\",\"code\":");
      if (at != std::string::npos) codes.push_back(std::stoll(line.substr(at + 18)));
    }
    return codes;
  }
  const Xvfb& x_;
  Machine& m_;
  pid_t pid = -1;
  std::string win;
  bool ended = false;
};

// The launcher's answer when it was built without the window ("" when it has one).
std::string window_not_built(const Xvfb& x) {
  Machine m;
  auto r = x.x(testpc::bin_dir() + "/dospc --window --machine " + m.dir() + " " + testpc::bin_dir() + "/probe exit 0");
  return r.second.find("built without the window") != std::string::npos ? r.second : "";
}

#define NEED_DISPLAY(x)                                                                              \
  if ((x).display().empty()) GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick (scripts/install-deps.sh)"; \
  if (std::string why = window_not_built(x); !why.empty()) GTEST_SKIP() << why

#define NEED_WINDOW(run)                                                                       \
  if ((run).win.empty() && (run).stderr_text().find("built without the window") != std::string::npos) \
    GTEST_SKIP() << (run).stderr_text();                                                       \
  ASSERT_FALSE((run).win.empty()) << "no window came up: " << (run).stderr_text()

void install_changer(Machine& m, const std::string& password) {
  m.write_file("C:\\TRELMO4\\KIVRET4.EXE", host_file(testpc::bin_dir() + "/kivret4"));
  std::string out = m.dir() + "/ctl.exe";
  ASSERT_EQ(testpc::shell(testpc::bin_dir() + "/mkcontroller " + out + " " + password).first, 0);
  m.write_file("C:\\TRELMO4\\GREMP4.EXE", host_file(out));
}

TEST(Window, ChangerScreensEqualTheScreenPngAtEachKeyWait) {
  Xvfb x;
  NEED_DISPLAY(x);
  Machine shown, headless;
  install_changer(shown, "SECRET");
  install_changer(headless, "SECRET");
  WindowRun run(x, shown, {"C:\\TRELMO4\\KIVRET4.EXE"});
  NEED_WINDOW(run);
  // Each step: what is typed into the window, and the script that stops a
  // headless run at the same key wait.
  const struct {
    const char* typed;
    const char* script;
  } steps[] = {
      {"", ""},
      {"SECRET", "{wait}SECRET"},
      {"abcdef", "{wait}SECRET{wait}abcdef"},
      {"abcdef", "{wait}SECRET{wait}abcdef{wait}abcdef"},
  };
  for (const auto& s : steps) {
    if (*s.typed) x.type(run.win, s.typed);
    testpc::Run ref = headless.run("C:\\TRELMO4\\KIVRET4.EXE", s.script);
    ASSERT_EQ(ref.status, pc::EXIT_STALLED) << s.script;
    std::string png = headless.dir() + "/screen-" + std::to_string(&s - steps + 1) + ".txt.png";
    EXPECT_EQ(x.wait_for_picture(run.win, png, shown.dir() + "/shot.png"), 0) << "after typing '" << s.typed << "'";
  }
  x.key(run.win, "Return");
  EXPECT_EQ(run.end(), 0) << run.stderr_text();
}

// The logon screen's door: each page it flips to shows in the window, in
// the order of the flips, and the last one stays at the key wait.
TEST(Window, LogonDoorShowsEveryFlipInOrder) {
  Xvfb x;
  NEED_DISPLAY(x);
  Machine shown, headless;
  for (Machine* m : {&shown, &headless}) {
    m->write_file("C:\\TRELMO4\\EGAVGA.BGI", host_file(testpc::bin_dir() + "/egavga.bgi"));
    m->write_file("C:\\TRELMO4\\TRIP.CHR", host_file(testpc::bin_dir() + "/trip.chr"));
    m->write_file("C:\\TRELMO4\\LITT.CHR", host_file(testpc::bin_dir() + "/litt.chr"));
    m->write_file("C:\\TRELMO4\\PREF.INI", "[ONSUCCESS] Welcome back\r\n[LOGLIMIT] 100\r\n");
  }
  // The pages as the animation leaves them at its key wait; each flip shows
  // one of them whole.
  testpc::Run ref = headless.run("lumvex4");
  ASSERT_EQ(ref.status, pc::EXIT_STALLED) << ref.launcher_stderr;
  std::string err;
  pc::MachineState* st = pc::machine_map_state(headless.dir(), err);
  ASSERT_TRUE(st) << err;
  pc::PcFont font;
  auto pic = std::make_unique<pc::Picture>();
  std::vector<std::string> pages;
  for (uint32_t p = 0; p < 4; ++p) {
    st->gfx_visual_page = p;
    pc::picture_of_machine(st, font, {}, *pic);
    pages.push_back(headless.dir() + "/flip" + std::to_string(p) + ".png");
    ASSERT_TRUE(pc::picture_write_png(*pic, pages.back(), err)) << err;
  }
  pc::machine_unmap_state(st);

  WindowRun run(x, shown, {testpc::bin_dir() + "/lumvex4"});
  NEED_WINDOW(run);
  // The loop ends when the last page shows; the deadline only guards a
  // window that never gets there (captures are slow on a loaded machine).
  std::vector<int> seen;
  std::string shot = shown.dir() + "/shot.png";
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end && (seen.empty() || seen.back() != 3)) {
    if (!x.capture(run.win, shot)) continue;
    for (int p = 0; p < 4; ++p)
      if (Xvfb::differing(shot, pages[size_t(p)]) == 0 && (seen.empty() || seen.back() != p)) seen.push_back(p);
  }
  ASSERT_FALSE(seen.empty()) << "the window never showed a page of the door";
  EXPECT_EQ(seen.back(), 3);
  RecordProperty("pages_seen", int(seen.size()));
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << "a flip out of order";
  x.key(run.win, "Return");
  EXPECT_EQ(run.end(), 0) << run.stderr_text();
}

TEST(Window, TypedKeysReachTheProgramAsPcKeys) {
  Xvfb x;
  NEED_DISPLAY(x);
  Machine m;
  WindowRun run(x, m, {testpc::bin_dir() + "/probe", "keys", "14"});
  NEED_WINDOW(run);
  x.key(run.win, "F1 alt+x ctrl+c shift+F2 a Escape ctrl+Left F12 Return BackSpace");
  EXPECT_EQ(run.end(), 0) << run.stderr_text();
  const std::vector<long long> want = {0, 0x3B, 0, 0x2D, 3, 0, 0x55, 'a', 27, 0, 0x73, 0, 0x86, 13};
  EXPECT_EQ(run.keys_read(), want);
}

// One window for the whole run: the program, the restart it makes, the
// boot after it with its CONFIG.SYS program, and the program that one
// spawns all show in the same X window.
TEST(Window, SpawnAndRestartKeepTheSameWindow) {
  Xvfb x;
  NEED_DISPLAY(x);
  Machine m;
  m.write_file("C:\\PROBE.EXE", host_file(testpc::bin_dir() + "/probe"));
  m.write_file("C:\\CONFIG.SYS", "SWITCHES=/F\r\nINSTALL=C:\\PROBE.EXE keys 1 spawn C:\\PROBE.EXE keys 1\r\n");
  // The boot after the restart runs its INSTALL= line and ends the run
  // (no prompt), so the run's end tells that every step was seen.
  WindowRun run(x, m, {"C:\\PROBE.EXE", "keys", "1", "restart"}, "boot.shell=none");
  NEED_WINDOW(run);
  const char* steps[] = {"a", "b", "c"};
  for (const char* k : steps) {
    std::string now = x.window_of(run.pid);
    EXPECT_EQ(now, run.win) << "before key " << k;
    x.key(run.win, k);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
  }
  EXPECT_EQ(run.end(), 0) << run.stderr_text();
  EXPECT_EQ(run.keys_read(), (std::vector<long long>{'a', 'b', 'c'}));
  std::string trace = testpc::read_host_file(m.dir() + "/window-trace.jsonl");
  EXPECT_NE(trace.find("\"ev\":\"restart\""), std::string::npos);
  EXPECT_NE(trace.find("\"ev\":\"spawn_end\""), std::string::npos);
}

// A blue screen: where the picture lies in the window shows by its colour.
// (The display server has no window manager, so Alt+Enter cannot be seen
// to take the screen; the screen's own size stands for it, and Alt+Enter
// must at least not reach the program.)
TEST(Window, ResizingKeepsFourToThreeLetterboxed) {
  Xvfb x;
  NEED_DISPLAY(x);
  Machine m;
  WindowRun run(x, m, {testpc::bin_dir() + "/probe", "color", "0x1F", "clear", "cursor", "hidden", "keys", "1"});
  NEED_WINDOW(run);
  std::string shot = m.dir() + "/shot.png";
  auto pixel = [&](int px, int py) {
    auto r = testpc::shell("convert " + shot + " -format '%[hex:u.p{" + std::to_string(px) + "," +
                           std::to_string(py) + "}]' info:");
    return r.second.substr(0, 6);
  };
  auto size_of = [&]() { return testpc::shell("identify -format '%wx%h' " + shot).second; };
  x.x("xdotool windowmove --sync " + run.win + " 0 0");
  x.key(run.win, "alt+Return");
  const struct {
    int w, h;
    int x0, y0, x1, y1;  // the picture's first and last pixels
  } cases[] = {
      {1000, 600, 180, 60, 819, 539},      // one whole 640x480, centred
      {1280, 1000, 0, 20, 1279, 979},      // two
      {700, 400, 83, 0, 615, 399},         // less than one: the largest 4:3 that fits
      {1280, 1024, 0, 32, 1279, 991},      // the whole screen, as fullscreen has it
  };
  for (const auto& c : cases) {
    std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
    x.x("xdotool windowsize --sync " + run.win + " " + std::to_string(c.w) + " " + std::to_string(c.h));
    std::string size;
    for (int i = 0; i < 50 && size != what; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      x.capture(run.win, shot);
      size = size_of();
    }
    ASSERT_EQ(size, what);
    // The window draws the new size at its next frame: look until it has.
    std::vector<std::pair<std::string, std::string>> looks;  // want, got
    for (int i = 0; i < 40; ++i) {
      x.capture(run.win, shot);
      looks = {{"0000AA", pixel(c.x0, c.y0)}, {"0000AA", pixel(c.x1, c.y1)}};
      if (c.x0 > 0) looks.push_back({"000000", pixel(c.x0 - 1, c.y0)});
      if (c.y0 > 0) looks.push_back({"000000", pixel(c.x0, c.y0 - 1)});
      if (c.x1 + 1 < c.w) looks.push_back({"000000", pixel(c.x1 + 1, c.y1)});
      if (c.y1 + 1 < c.h) looks.push_back({"000000", pixel(c.x1, c.y1 + 1)});
      bool all = true;
      for (auto& [want, got] : looks) all = all && want == got;
      if (all) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (auto& [want, got] : looks) EXPECT_EQ(got, want) << what << " (corners and the black beside them)";
  }
  x.key(run.win, "a");
  EXPECT_EQ(run.end(), 0) << run.stderr_text();
  EXPECT_EQ(run.keys_read(), (std::vector<long long>{'a'})) << "Alt+Enter is the host's";
}

TEST(Window, ScreenshotKeyWritesWhatTheWindowShows) {
  Xvfb x;
  NEED_DISPLAY(x);
  Machine m;
  WindowRun run(x, m, {testpc::bin_dir() + "/probe", "color", "0x4E", "text", "Hello", "keys", "1"});
  NEED_WINDOW(run);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  x.key(run.win, "ctrl+F5");
  x.key(run.win, "ctrl+F5");
  std::string first = m.dir() + "/screenshot-0001.png", second = m.dir() + "/screenshot-0002.png";
  for (int i = 0; i < 50 && testpc::read_host_file(second).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_FALSE(testpc::read_host_file(first).empty());
  ASSERT_FALSE(testpc::read_host_file(second).empty()) << "the counter goes on";
  EXPECT_EQ(x.wait_for_picture(run.win, first, m.dir() + "/shot.png", 3), 0);
  x.key(run.win, "a");
  EXPECT_EQ(run.end(), 0) << run.stderr_text();
  EXPECT_EQ(run.keys_read(), (std::vector<long long>{'a'})) << "the host key is not the program's";
}

// Closing the window (or Ctrl+F9) switches the machine off: the program
// ends at once, the launcher with status 0.
TEST(Window, LeavingEndsTheRunAtOnce) {
  Xvfb x;
  NEED_DISPLAY(x);
  Machine m;
  m.write_file("C:\\PROBE.EXE", host_file(testpc::bin_dir() + "/probe"));
  WindowRun run(x, m, {"C:\\PROBE.EXE", "spawn", "C:\\PROBE.EXE", "keys", "5"});
  NEED_WINDOW(run);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  x.key(run.win, "ctrl+F9");
  EXPECT_EQ(run.end(3), 0) << run.stderr_text();
  EXPECT_EQ(run.stderr_text(), "");
  // (The bracket keeps the pattern from matching the shell that runs pgrep.)
  std::string pattern = "[" + m.dir().substr(0, 1) + "]" + m.dir().substr(1);
  EXPECT_TRUE(testpc::shell("pgrep -f " + testpc::shell_quote(pattern)).second.empty())
      << "a program of the run lives on";
}

}  // namespace

namespace {

// Which frontend a run gets, and the window's errors: auto opens the window
// when standard input and output are no terminal and a display is there;
// without a display or without the font --window ends at once with 120.
TEST(WindowChoice, AutoOpensTheWindowOffATerminalAndErrorsNameTheirCause) {
  Xvfb x;
  NEED_DISPLAY(x);
  Machine m;
  std::string dospc = testpc::bin_dir() + "/dospc", probe = testpc::bin_dir() + "/probe";
  std::string out = m.dir() + "/auto-stderr.txt";
  pid_t pid = wintest::start({dospc, "--machine", m.dir(), probe, "keys", "1"}, x.display(), out);
  std::string win = x.window_of(pid);
  EXPECT_FALSE(win.empty()) << "auto without a terminal opened no window: " << testpc::read_host_file(out);
  if (!win.empty()) x.key(win, "a");
  EXPECT_EQ(wintest::finish(pid, 10), 0);

  const struct {
    const char* what;
    std::string env;
    const char* says;
  } errors[] = {
      {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY", "cannot open the window"},
      {"no font", "env DISPLAY=" + x.display() + " DOSPC_UNIFONT=/nonexistent/unifont.hex", "package unifont"},
  };
  for (const auto& e : errors) {
    auto r = testpc::shell(e.env + " " + dospc + " --window --machine " + m.dir() + " " + probe + " keys 1");
    EXPECT_EQ(r.first, 120) << e.what << ": " << r.second;
    EXPECT_NE(r.second.find(e.says), std::string::npos) << e.what << ": " << r.second;
  }
}

}  // namespace

namespace {

// Keys typed while no program reads them (the first one waits, then starts
// another) stay in the keyboard for the next program, in order.
TEST(WindowKeys, KeysTypedBetweenProgramsReachTheNextOne) {
  Xvfb x;
  NEED_DISPLAY(x);
  Machine m;
  m.write_file("C:\\PROBE.EXE", testpc::read_host_file(testpc::bin_dir() + "/probe"));
  WindowRun run(x, m, {"C:\\PROBE.EXE", "keys", "1", "wait", "700", "spawn", "C:\\PROBE.EXE", "keys", "3"});
  NEED_WINDOW(run);
  x.key(run.win, "a b c d");
  EXPECT_EQ(run.end(), 0) << run.stderr_text();
  EXPECT_EQ(run.keys_read(), (std::vector<long long>{'a', 'b', 'c', 'd'}));
  std::string trace = testpc::read_host_file(m.dir() + "/window-trace.jsonl");
  EXPECT_LT(trace.find("\"ev\":\"spawn\""), trace.find("\"code\":98")) << "b is read by the program started later";
}

}  // namespace
