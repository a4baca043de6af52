// The renderer's output, played on a model of an ANSI terminal: after every
// frame the terminal shows the machine's screen, cell for cell, with the
// cursor; only changed cells are written; colours follow the PC's numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frontend/ansi_renderer.h"
#include "platform/video/cp437.h"
#include "tests/support/model_terminal.h"

namespace {

constexpr int COLS = 80, ROWS = 25;
using testpc::ModelTerminal;

struct Frame {
  uint8_t video[COLS * ROWS * 2];
  int col = 0, row = 0;
  bool visible = true;
};

// The terminal shows `f`: every cell's glyph and PC colours, and the cursor.
void expect_shows(const ModelTerminal& t, const Frame& f, const std::string& what) {
  static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI -> PC (the swap is its own inverse)
  int bad = 0;
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLS; ++c) {
      const auto& cell = t.cells[r][c];
      uint8_t ch = f.video[(r * COLS + c) * 2], attr = f.video[(r * COLS + c) * 2 + 1];
      int fg = cell.fg < 0 ? -1 : (cell.fg & 8) | kPc[cell.fg & 7];
      int bg = cell.bg < 0 ? -1 : kPc[cell.bg];
      bool ok = cell.ch == pc::cp437_to_unicode(ch) && fg == (attr & 15) && bg == ((attr >> 4) & 7) &&
                cell.blink == bool(attr & 0x80) && !cell.blink == !(attr & 0x80);
      if (!ok && ++bad <= 3)
        ADD_FAILURE() << what << ": cell " << c + 1 << "," << r + 1 << " is U+" << std::hex << unsigned(cell.ch)
                      << " fg " << fg << " bg " << bg << " blink " << cell.blink << ", should be byte "
                      << int(ch) << " attr " << int(attr);
    }
  EXPECT_EQ(t.cursor_visible, f.visible) << what;
  if (f.visible) {
    EXPECT_EQ(t.col, f.col) << what;
    EXPECT_EQ(t.row, f.row) << what;
  }
}

struct Screen {
  ModelTerminal term;
  pc::TermShadow shadow;
  pc::RenderOptions opt;
  Screen() { pc::shadow_reset(shadow); }
  std::string show(const Frame& f) {
    std::string out;
    pc::render_frame(f.video, f.col, f.row, f.visible, shadow, out, opt);
    term.clear_written();
    term.play(out);
    return out;
  }
};

Frame blank_frame() {
  Frame f;
  for (int i = 0; i < COLS * ROWS; ++i) f.video[i * 2] = ' ', f.video[i * 2 + 1] = 0x07;
  return f;
}

TEST(AnsiRenderer, ColoursFollowThePcNumbers) {
  const struct {
    int attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},    // light grey on black
      {0x01, "\x1b[0;34;40m"},    // PC 1 blue is ANSI 4
      {0x04, "\x1b[0;31;40m"},    // PC 4 red is ANSI 1
      {0x1E, "\x1b[0;93;44m"},    // yellow on blue: bright set
      {0x4F, "\x1b[0;97;41m"},    // white on red
      {0x70, "\x1b[0;30;47m"},    // black on light grey
      {0x8E, "\x1b[0;93;40;5m"},  // blinking yellow
      {0xF9, "\x1b[0;94;47;5m"},  // bit 7 is blinking, the background only its low 3 bits
  };
  for (const auto& c : cases) EXPECT_EQ(pc::sgr_change(-1, c.attr), c.sgr) << std::hex << c.attr;
}

TEST(AnsiRenderer, ColourChangesSendOnlyWhatChanged) {
  const struct {
    int from, to;
    bool linux_console;
    const char* sgr;
  } cases[] = {
      {0x07, 0x07, false, ""},
      {0x07, 0x04, false, "\x1b[31m"},
      {0x07, 0x17, false, "\x1b[44m"},
      {0x07, 0x87, false, "\x1b[5m"},
      {0x87, 0x07, false, "\x1b[25m"},
      {0x0F, 0x07, false, "\x1b[37m"},
      {0x0F, 0x07, true, "\x1b[22;37m"},  // the Linux console's bright colours are bold
      {0x07, 0x0F, true, "\x1b[97m"},
      {0x07, 0xCE, false, "\x1b[93;41;5m"},
      {0x87, 0x14, false, "\x1b[0;31;44m"},  // blinking off and both colours: a reset is shorter
  };
  for (const auto& c : cases) {
    pc::RenderOptions opt;
    opt.bright_sets_bold = c.linux_console;
    EXPECT_EQ(pc::sgr_change(c.from, c.to, opt), c.sgr) << std::hex << c.from << "->" << c.to;
  }
}

TEST(AnsiRenderer, EveryGlyphInEveryColourLandsInItsCell) {
  Screen s;
  for (int page = 0; page < 33; ++page) {
    Frame f;
    for (int i = 0; i < COLS * ROWS; ++i) {
      int n = page * COLS * ROWS + i;
      f.video[i * 2] = uint8_t(n & 255);
      f.video[i * 2 + 1] = uint8_t((n >> 8) * 37 + i);
    }
    f.col = page % COLS;
    f.row = page % ROWS;
    f.visible = page % 3 != 0;
    s.show(f);
    expect_shows(s.term, f, "page " + std::to_string(page));
  }
}

TEST(AnsiRenderer, RandomEditsKeepTheTerminalEqualToTheMachine) {
  for (bool linux_console : {false, true}) {
    std::mt19937 rng(linux_console ? 7 : 3);
    Screen s;
    s.opt.bright_sets_bold = linux_console;
    Frame f = blank_frame();
    for (int step = 0; step < 300; ++step) {
      int edits = std::uniform_int_distribution<int>(0, 40)(rng);
      for (int e = 0; e < edits; ++e) {
        int i = std::uniform_int_distribution<int>(0, COLS * ROWS - 1)(rng);
        int run = std::uniform_int_distribution<int>(1, 12)(rng);
        uint8_t attr = uint8_t(rng());
        for (int k = i; k < std::min(COLS * ROWS, i + run); ++k) {
          f.video[k * 2] = rng() % 4 ? uint8_t(rng()) : f.video[k * 2];
          f.video[k * 2 + 1] = rng() % 3 ? attr : f.video[k * 2 + 1];
        }
      }
      f.col = int(rng() % COLS);
      f.row = int(rng() % ROWS);
      f.visible = rng() % 4 != 0;
      s.show(f);
      expect_shows(s.term, f, "step " + std::to_string(step));
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(AnsiRenderer, OnlyChangedCellsAreWritten) {
  Screen s;
  Frame f = blank_frame();
  std::string first = s.show(f);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(s.show(f), "") << "nothing changed, nothing sent";

  const struct {
    const char* what;
    std::vector<int> cells;  // indexes that change
  } cases[] = {
      {"one cell", {5 * COLS + 40}},
      {"the bottom-right cell", {COLS * ROWS - 1}},
      {"two cells far apart", {3, 20 * COLS + 70}},
      {"cells with a small gap", {10 * COLS + 10, 10 * COLS + 13}},
  };
  uint8_t glyph = 'A';
  for (const auto& c : cases) {
    for (int i : c.cells) f.video[i * 2] = glyph, f.video[i * 2 + 1] = 0x1F;
    ++glyph;
    s.show(f);
    expect_shows(s.term, f, c.what);
    for (int r = 0; r < ROWS; ++r)
      for (int col = 0; col < COLS; ++col) {
        int i = r * COLS + col;
        bool changed = std::find(c.cells.begin(), c.cells.end(), i) != c.cells.end();
        // A gap of unchanged cells may be rewritten when that is shorter than a move.
        bool in_gap = c.cells.size() == 2 && i > c.cells[0] && i < c.cells[1] && c.cells[1] - c.cells[0] < 8;
        if (!changed && !in_gap) {
          EXPECT_FALSE(s.term.cells[r][col].written) << c.what << ": " << col << "," << r;
        }
        if (changed) {
          EXPECT_TRUE(s.term.cells[r][col].written) << c.what;
        }
      }
  }
}

TEST(AnsiRenderer, AnUnknownShadowRedrawsEverything) {
  Screen s;
  Frame f = blank_frame();
  s.show(f);
  // Someone else wrote over the terminal: the frontend forgets the shadow.
  s.term.play("\x1b[0m\x1b[2J");
  pc::shadow_reset(s.shadow);
  s.show(f);
  expect_shows(s.term, f, "after a reset");
}

TEST(AnsiRenderer, TheCursorFollowsTheMachine) {
  Screen s;
  Frame f = blank_frame();
  const struct {
    int col, row;
    bool visible;
  } steps[] = {{0, 0, true}, {79, 24, true}, {10, 3, false}, {11, 3, true}, {0, 4, true}, {79, 0, false}, {5, 5, true}};
  for (const auto& st : steps) {
    f.col = st.col, f.row = st.row, f.visible = st.visible;
    s.show(f);
    expect_shows(s.term, f, "cursor " + std::to_string(st.col) + "," + std::to_string(st.row));
  }
}

}  // namespace
