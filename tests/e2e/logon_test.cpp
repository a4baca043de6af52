// lumvex4 end to end: the choice of presentation, the text-mode access
// screen cell by cell, the door animation's pages pixel by pixel with the
// trace's flip times, and graphics that cannot start.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/machine/machine.h"
#include "tests/support/dospc_run.h"

namespace {

const auto& host_file = testpc::read_host_file;

using testpc::Machine;
using testpc::Screen;

// A machine with the graphics files installed in C:\TRELMO4, as the
// installer leaves them, and a preference file.
void install(Machine& m, const std::string& pref, bool driver = true, bool fonts = true) {
  if (driver) m.write_file("C:\\TRELMO4\\EGAVGA.BGI", host_file(testpc::bin_dir() + "/egavga.bgi"));
  if (fonts) {
    m.write_file("C:\\TRELMO4\\TRIP.CHR", host_file(testpc::bin_dir() + "/trip.chr"));
    m.write_file("C:\\TRELMO4\\LITT.CHR", host_file(testpc::bin_dir() + "/litt.chr"));
  }
  m.write_file("C:\\TRELMO4\\PREF.INI", pref);
}

// The machine's hardware state after a run, for its graphics pages.
class State {
 public:
  explicit State(const Machine& m) {
    std::string err;
    st_ = pc::machine_map_state(m.dir(), err);
    EXPECT_TRUE(st_) << err;
  }
  ~State() { pc::machine_unmap_state(st_); }
  int px(int page, int x, int y) const { return st_->gfx_pages[page][y * 640 + x]; }
  int count(int page, int x0, int y0, int x1, int y1, int colour) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += px(page, x, y) == colour;
    return n;
  }
  pc::MachineState* st_ = nullptr;
};

bool graphics_started(const testpc::Run& r) {
  for (auto& e : r.of("gfx_mode"))
    if (e.num("mode") == 14) return true;
  return false;
}

// ---- The choice of presentation -------------------------------------------

TEST(LogonChoice, TextLetterAndAdapterClass) {
  struct {
    const char* adapter;
    std::vector<std::string> args;
    bool graphics;
  } cases[] = {
      {"vga", {}, true},          {"ega", {}, true},           {"vga", {"x"}, true},       {"vga", {"t"}, false},
      {"vga", {"Text"}, false},   {"ega", {"T2"}, false},      {"vga", {"tx"}, false},     {"ega64", {}, false},
      {"egamono", {}, false},     {"cga", {}, false},          {"mcga", {}, false},        {"hercules", {}, false},
      {"ibm8514", {}, false},     {"pc3270", {}, false},       {"none", {}, false},
  };
  for (auto& c : cases) {
    Machine m;
    install(m, "[ONSUCCESS] Hi\r\n");
    m.set(std::string("display.adapter=") + c.adapter);
    testpc::Run r = m.run("lumvex4", "{wait}{Enter}", c.args);
    std::string what = std::string(c.adapter) + " " + ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0) << what << r.launcher_stderr;
    EXPECT_EQ(graphics_started(r), c.graphics) << what;
    auto screens = r.key_wait_screens();
    ASSERT_EQ(screens.size(), 1u) << what;
    // The text screen shows its access box; graphics leave the text screen alone.
    EXPECT_EQ(screens[0].cells(24, 8, 33) == "°        ACCESS GRANTED         °", !c.graphics) << what;
  }
}

// ---- The text-mode access screen ------------------------------------------

const char* const kAccessBox[6] = {
    "°°°°°°°°°°°°°°°°°°°°°°°°°°°°°°°°°",
    "°        ACCESS GRANTED         °",
    "°        °°°°°°°°°°°°°°         °",
    "°   (Now running in TextMode)   °",
    "° ►  Hit any key to continue  ◄ °",
    "°°°°°°°°°°°°°°°°°°°°°°°°°°°°°°°°°",
};

// The whole screen at the key wait: blanks in the colours found at start
// around the access box, the welcome line from (2, 2).
void expect_access_screen(const Screen& s, uint8_t start_attr, const std::u32string& welcome) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      char32_t ch = U' ';
      uint8_t attr = start_attr;
      if (r >= 7 && r <= 12 && c >= 24 && c <= 56) {
        attr = 0x8E;  // blinking yellow on black; the characters are compared below
        ch = 0;
      } else if (r >= 7 && r <= 12 && c == 57) {
        attr = uint8_t((start_attr & 0x70) | 0x02);  // cleared in green on the start background
      } else if (r == 2 && c >= 2 && c < 2 + int(welcome.size())) {
        ch = welcome[c - 2];
        attr = 0x0E;
      }
      ASSERT_EQ(s.attr_at(c, r), attr) << "cell " << c << "," << r;
      if (ch) {
        ASSERT_EQ(s.text[r - 1][c - 1], ch) << "cell " << c << "," << r;
      }
    }
  for (int r = 7; r <= 12; ++r) EXPECT_EQ(s.cells(24, r, 33), kAccessBox[r - 7]) << "row " << r;
  EXPECT_EQ(s.cursor_col, 1);
  EXPECT_EQ(s.cursor_row, 24);
  EXPECT_FALSE(s.cursor_visible);
}

TEST(LogonTextScreen, AtTheKeyWaitCellByCell) {
  Machine m;
  install(m, "[ONSUCCESS] Welcome, Sam!\r\n");
  testpc::Run r = m.run("lumvex4", "{wait}x", {"T"});
  ASSERT_EQ(r.status, 0) << r.launcher_stderr;
  auto screens = r.key_wait_screens();
  ASSERT_EQ(screens.size(), 1u);
  expect_access_screen(screens[0], 0x07, U" Welcome, Sam!");
}

TEST(LogonTextScreen, FromWhiteOnBlue) {
  Machine m;
  install(m, "[ONSUCCESS]  Two blanks\r\n");
  {
    State s(m);  // makes the machine's state: a white-on-blue screen
    for (int i = 0; i < 80 * 25; ++i) s.st_->video[i * 2 + 1] = 0x1F;
    s.st_->cursor_col = 10;
    s.st_->cursor_row = 5;
  }
  testpc::Run r = m.run("lumvex4", "{wait}x", {"t"});
  ASSERT_EQ(r.status, 0) << r.launcher_stderr;
  auto screens = r.key_wait_screens();
  ASSERT_EQ(screens.size(), 1u);
  expect_access_screen(screens[0], 0x1F, U"  Two blanks");
  // The final clearing is white on black, whatever the start.
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(r.screen.attr_at(c, 7), 0x0F);
}

TEST(LogonTextScreen, CellsTurnGreenEvery300ms) {
  Machine m;
  install(m, "");
  testpc::Run r = m.run("lumvex4", "{wait}x", {"T"});
  ASSERT_EQ(r.status, 0);
  auto waits = r.of("wait");
  ASSERT_EQ(waits.size(), 6u);
  for (size_t i = 0; i < waits.size(); ++i) {
    EXPECT_EQ(waits[i].num("ms"), 300);
    EXPECT_EQ(waits[i].t, long(i) * 300);
  }
  auto kw = r.of("key_wait");
  ASSERT_EQ(kw.size(), 1u);
  EXPECT_EQ(kw[0].t, 1800);
  // An empty welcome line leaves row 2 blank.
  EXPECT_EQ(kw[0].screen().row(2), std::string(80, ' '));
}

TEST(LogonTextScreen, AfterTheKeyClearedWithCursorBack) {
  Machine m;
  install(m, "[ONSUCCESS] " + std::string(75, 'w') + "\r\n");  // 76 characters
  testpc::Run r = m.run("lumvex4", "{wait}{F1}", {"T"});
  ASSERT_EQ(r.status, 0);
  auto kw = r.key_wait_screens();
  ASSERT_EQ(kw.size(), 1u);
  EXPECT_EQ(kw[0].cells(2, 2, 76), " " + std::string(75, 'w'));  // ends in column 77, no wrap
  EXPECT_EQ(kw[0].cells(1, 3, 80), std::string(80, ' '));
  // An extended key: its first code ends the wait, the second stays unread.
  auto keys = r.of("key");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].num("code"), 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(r.screen.row(row), std::string(80, ' '));
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(r.screen.attr_at(c, row), 0x0F);
  }
  EXPECT_TRUE(r.screen.cursor_visible);
  EXPECT_EQ(r.screen.cursor_col, 1);
  EXPECT_EQ(r.screen.cursor_row, 1);
}

TEST(LogonTextScreen, KeyTypedAheadEndsAtOnce) {
  Machine m;
  install(m, "[ONSUCCESS] Hi\r\n");
  testpc::Run r = m.run("lumvex4", "q", {"T"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.of("key_wait").empty());
  EXPECT_EQ(r.of("wait").size(), 6u);
}

// ---- The door animation ---------------------------------------------------

// Runs the animation up to its key wait (the run stalls there), so that the
// pages hold what the flip showed.
class Door : public ::testing::Test {
 protected:
  void SetUp() override {
    install(m_, "[ONSUCCESS] Welcome back\r\n[LOGLIMIT] 100\r\n");
    r_ = m_.run("lumvex4");
    ASSERT_EQ(r_.status, pc::EXIT_STALLED) << r_.launcher_stderr;
  }
  Machine m_;
  testpc::Run r_;
};

TEST_F(Door, FlipTimesAndMode) {
  auto modes = r_.of("gfx_mode");
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0].num("mode"), 14);
  EXPECT_EQ(modes[0].t, 0);
  auto flips = r_.of("gfx_page");
  ASSERT_EQ(flips.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(flips[i].num("visual"), i);
    EXPECT_EQ(flips[i].t, 200 + 300 * i);
  }
  auto kw = r_.of("key_wait");
  ASSERT_EQ(kw.size(), 1u);
  EXPECT_EQ(kw[0].t, 1400);
  // Frames 1 and 2 as checked by eye once in their PNG dumps.
  EXPECT_EQ(flips[1].str("hash"), "e270da5393c218d7");
  EXPECT_EQ(flips[2].str("hash"), "784896d2aca91f48");
}

TEST_F(Door, PanelFrameAndClosedDoorOnPage0) {
  State s(m_);
  struct {
    int x, y, colour;
  } points[] = {
      {195, 17, 7}, {405, 173, 7}, {300, 17, 7},  // the panel's light grey outline
      {196, 18, 8}, {197, 100, 8}, {403, 100, 8}, {404, 172, 8},  // dark grey inside it
      {198, 18, 0}, {199, 19, 0}, {402, 172, 0}, {401, 100, 0},  // the door frame
      {200, 20, 0}, {400, 170, 0},  // the closed door's outline
      {201, 21, 4}, {399, 169, 4}, {300, 100, 4},  // the red door
      {217, 90, 14}, {203, 90, 14}, {215, 90, 14}, {213, 90, 14}, {210, 90, 4},  // the knob's rings
      {194, 17, 0}, {100, 100, 0},
  };
  for (auto& p : points) EXPECT_EQ(s.px(0, p.x, p.y), p.colour) << p.x << "," << p.y;
  // The caption is red, on page 0 only.
  EXPECT_GT(s.count(0, 2, 179, 257, 186, 4), 100);
  for (int page = 1; page < 4; ++page) EXPECT_EQ(s.count(page, 0, 174, 639, 199, 4), 0) << page;
}

TEST_F(Door, OpeningDoorOnPages1And2) {
  State s(m_);
  struct {
    int page, x, y, colour;
  } points[] = {
      {1, 210, 25, 0}, {1, 210, 100, 0}, {1, 211, 100, 4}, {1, 400, 100, 0},  // the door's edges
      {1, 399, 100, 0}, {1, 398, 100, 4},                                     // one hinge line
      {1, 226, 90, 14}, {1, 214, 90, 14}, {1, 220, 90, 4},                    // knob at (220, 90)
      {1, 208, 24, 15}, {1, 204, 26, 15}, {1, 201, 21, 0}, {1, 205, 21, 0},   // the dotted doorway
      {1, 304, 20, 15}, {1, 304, 168, 15},                                    // the wedges above and below
      {1, 197, 100, 8},
      {2, 220, 100, 0}, {2, 221, 100, 4}, {2, 399, 100, 0}, {2, 398, 100, 0}, {2, 397, 100, 4},
      {2, 235, 90, 14}, {2, 216, 100, 15}, {2, 212, 100, 0},
  };
  for (auto& p : points) EXPECT_EQ(s.px(p.page, p.x, p.y), p.colour) << p.page << ": " << p.x << "," << p.y;
  // The doorway left of the door holds only white dots on black.
  for (int page = 1; page <= 2; ++page) {
    int e = page == 1 ? 210 : 220;
    int wide = (e - 200) * 151;
    EXPECT_EQ(s.count(page, 200, 20, e - 1, 170, 0) + s.count(page, 200, 20, e - 1, 170, 15), wide) << page;
  }
}

TEST_F(Door, Page3HoldsFrame8AloneAndTheTexts) {
  State s(m_);
  struct {
    int x, y, colour;
  } points[] = {
      {330, 100, 0}, {331, 100, 4}, {399, 100, 0}, {398, 100, 0}, {397, 100, 0}, {396, 100, 4},
      {344, 90, 14}, {336, 90, 14}, {340, 90, 4}, {248, 100, 15}, {250, 100, 0}, {197, 100, 8},
  };
  for (auto& p : points) EXPECT_EQ(s.px(3, p.x, p.y), p.colour) << p.x << "," << p.y;
  // Nothing of frames 3-7 is left in the doorway: no red door, no knob.
  EXPECT_EQ(s.count(3, 200, 20, 329, 170, 4), 0);
  EXPECT_EQ(s.count(3, 200, 20, 329, 170, 14), 0);
  // The welcome line (white, from the top left), the prompt near the bottom
  // and the title along the left edge in light blue over white.
  EXPECT_GT(s.count(3, 30, 0, 300, 15, 15), 50);
  EXPECT_GT(s.count(3, 40, 178, 300, 199, 15), 50);
  EXPECT_GT(s.count(3, 0, 18, 31, 199, 9), 100);
  EXPECT_GT(s.count(3, 0, 18, 31, 199, 15), 10);
  EXPECT_EQ(s.count(3, 0, 0, 31, 16, 9), 0);  // the title starts at y 18
}

TEST(DoorEnd, KeyShowsPage0ThenTextMode) {
  Machine m;
  install(m, "[ONSUCCESS] Hi\r\n");
  testpc::Run r = m.run("lumvex4", "{wait}{Enter}");
  ASSERT_EQ(r.status, 0) << r.launcher_stderr;
  std::vector<std::string> tail;
  for (auto& e : r.events)
    if (e.ev == "key" || e.ev == "gfx_page" || e.ev == "gfx_mode" || e.ev == "exit")
      tail.push_back(e.ev + (e.has("visual") ? std::to_string(e.num("visual")) : e.has("mode") ? std::to_string(e.num("mode")) : ""));
  std::vector<std::string> want = {"gfx_mode14", "gfx_page0", "gfx_page1", "gfx_page2", "gfx_page3",
                                   "key",        "gfx_page0", "gfx_mode3", "exit"};
  EXPECT_EQ(tail, want);
  State s(m);
  EXPECT_EQ(s.count(0, 0, 0, 639, 199, 0), 640 * 200);  // page 0 cleared
  EXPECT_EQ(s.st_->video_mode, 3);
  EXPECT_TRUE(r.screen.cursor_visible);
}

// At the key wait the pages are kept as PNG beside the screen dump: what a
// person looking at the display sees there is page 3.
TEST(DoorEnd, KeyWaitInGraphicsKeepsThePagesAsPng) {
  Machine m;
  install(m, "[ONSUCCESS] Hi\r\n");
  testpc::Run r = m.run("lumvex4", "{wait}{Enter}");
  ASSERT_EQ(r.status, 0) << r.launcher_stderr;
  auto kw = r.of("key_wait");
  ASSERT_EQ(kw.size(), 1u);
  std::string base = kw[0].str("pages");
  ASSERT_FALSE(base.empty()) << kw[0].json;
  for (int p = 0; p < 4; ++p) {
    std::string png = host_file(base + ".page" + std::to_string(p) + ".png");
    if (png.empty() && r.launcher_stderr.find("libpng") != std::string::npos) GTEST_SKIP() << "built without libpng";
    ASSERT_GE(png.size(), 8u) << p;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << p;
  }
  EXPECT_FALSE(std::ifstream(base + ".pages").good());  // the kept pages became the PNGs
  // A key wait in text mode keeps nothing.
  testpc::Run text = m.run("lumvex4", "{wait}{Enter}", {"T"});
  for (auto& e : text.of("key_wait")) EXPECT_FALSE(e.has("pages"));
}

TEST(DoorEnd, KeyTypedAheadEndsAfterTheTitleAndEmptyWelcomeDrawsNothing) {
  Machine m;
  install(m, "no keywords here\r\n");
  // F1 typed before the start: its first code ends the wait as soon as the
  // title is drawn, its second stays in the buffer.
  testpc::Run r = m.run("lumvex4", "{F1}");
  ASSERT_EQ(r.status, 0) << r.launcher_stderr;
  EXPECT_TRUE(r.of("key_wait").empty());
  auto keys = r.of("key");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].num("code"), 0);
  EXPECT_EQ(keys[0].t, 1400);  // after the whole flip
  auto flips = r.of("gfx_page");
  ASSERT_EQ(flips.size(), 5u);
  EXPECT_EQ(flips[4].num("visual"), 0);
  State s(m);
  // Page 3 keeps its picture: the title and the prompt, and nothing where
  // the welcome line would start.
  EXPECT_EQ(s.count(3, 0, 0, 639, 16, 15), 0);
  EXPECT_GT(s.count(3, 0, 18, 31, 199, 9), 100);
  EXPECT_GT(s.count(3, 40, 178, 300, 199, 15), 50);
}

TEST(DoorEnd, MissingDriverGivesBgiErrorAfterTheLog) {
  Machine m;
  install(m, "[LOGLIMIT] -1\r\n", /*driver=*/false);
  m.write_file("C:\\TRELMO4\\LOG.DAT", "old log");
  testpc::Run r = m.run("lumvex4", "{wait}x");
  EXPECT_EQ(r.status, 255);
  EXPECT_FALSE(graphics_started(r));
  EXPECT_FALSE(m.exists("C:\\TRELMO4\\LOG.DAT"));
  EXPECT_EQ(r.screen.row(1), std::string(80, ' '));
  EXPECT_EQ(r.screen.row(2), "BGI Error: Graphics not initialized (use 'initgraph')" + std::string(27, ' '));
  EXPECT_TRUE(r.of("key_wait").empty());
}

TEST(DoorEnd, MissingFontsStillShowTheTexts) {
  Machine m;
  install(m, "[ONSUCCESS] Hi there\r\n", true, /*fonts=*/false);
  testpc::Run r = m.run("lumvex4");
  ASSERT_EQ(r.status, pc::EXIT_STALLED);
  State s(m);
  // The bitmap font at size 1: " Hi there" and its line end, shown as the
  // code page 437 character 10, in rows 1-8 from x 1.
  EXPECT_GT(s.count(3, 1, 1, 8 * 9, 8, 15), 20);
  EXPECT_GT(s.count(3, 8 * 9 + 1, 1, 8 * 10, 8, 15), 20);
  EXPECT_EQ(s.count(3, 8 * 10 + 1, 0, 190, 16, 15), 0);
}

}  // namespace
