// The graphics page on a terminal: the picture's size for each terminal,
// the colour each pixel block shows, and the renderer's output played on a
// model 24-bit terminal (what it shows equals the downscaled page; only
// changed cells are written; an unchanged page sends nothing).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frontend/gfx_renderer.h"
#include "platform/video/ega_palette.h"

namespace {

using Page = std::vector<uint8_t>;

Page blank_page(int colour = 0) { return Page(size_t(pc::GFX_WIDTH * pc::GFX_HEIGHT), uint8_t(colour)); }

void fill(Page& p, int x0, int y0, int x1, int y1, int colour) {  // [x0, x1) x [y0, y1)
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) p[size_t(y * pc::GFX_WIDTH + x)] = uint8_t(colour);
}

TEST(GfxRender, ThePictureKeepsTheTextScreensProportions) {
  const struct {
    int cols, rows, want_cols, want_rows;
  } cases[] = {
      {80, 25, 80, 25},     {81, 26, 80, 25},    {100, 25, 80, 25},  {80, 60, 80, 25},  {160, 50, 160, 50},
      {200, 50, 160, 50},   {160, 40, 128, 40},  {120, 40, 118, 37}, {320, 100, 320, 100},
      {1000, 400, 320, 100},
  };
  for (const auto& c : cases) {
    pc::GfxFit f = pc::gfx_fit(c.cols, c.rows);
    EXPECT_EQ(f.cols, c.want_cols) << c.cols << "x" << c.rows;
    EXPECT_EQ(f.rows, c.want_rows) << c.cols << "x" << c.rows;
  }
}

// One 8x4 block (of an 80x25 picture) with `n` pixels of each colour, laid
// out in reading order.
TEST(GfxRender, ABlockShowsItsMainColourAndThinLinesOnBlack) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> runs;  // colour, pixels
    int want;
  } cases[] = {
      {"all one colour", {{4, 32}}, 4},
      {"the larger part wins", {{7, 12}, {4, 20}}, 4},
      {"a colour of an eighth or more beats black", {{0, 17}, {15, 15}}, 15},
      {"a one-pixel vertical line on black", {{0, 7}, {15, 1}, {0, 7}, {15, 1}, {0, 7}, {15, 1}, {0, 7}, {15, 1}}, 15},
      {"a one-pixel horizontal line on black", {{0, 24}, {14, 8}}, 14},
      {"sparse dots on black stay black", {{0, 10}, {15, 1}, {0, 20}, {15, 1}}, 0},
      {"three pixels stay black", {{0, 29}, {9, 3}}, 0},
      {"the most frequent colour on black", {{0, 20}, {9, 5}, {12, 7}}, 12},
      {"a black line on a colour is lost", {{7, 28}, {0, 4}}, 7},
      {"a tie goes to the lower number", {{2, 16}, {5, 16}}, 2},
      {"a tie among colours on black", {{0, 24}, {11, 4}, {10, 4}}, 10},
  };
  for (const auto& c : cases) {
    Page p = blank_page();
    int i = 0;
    for (auto [colour, n] : c.runs)
      for (int k = 0; k < n; ++k, ++i) p[size_t((8 + i / 8) * pc::GFX_WIDTH + 16 + i % 8)] = uint8_t(colour);
    ASSERT_EQ(i, 32) << c.what;
    EXPECT_EQ(pc::gfx_block_colour(p.data(), 16, 8, 24, 12), c.want) << c.what;
    // The same block is the upper half of cell (2, 1) of the 80x25 picture.
    std::vector<uint8_t> cells(80 * 25 * 2);
    pc::gfx_downscale(p.data(), 80, 25, cells.data());
    EXPECT_EQ(cells[(1 * 80 + 2) * 2], c.want) << c.what;
    EXPECT_EQ(cells[(1 * 80 + 2) * 2 + 1], 0) << c.what;  // pixel rows 12-15: untouched
  }
}

// The smaller blocks of larger pictures: a lone pixel on black (a dot of a
// fill pattern) stays black; two that touch show from an eighth of the
// block on.
TEST(GfxRender, SmallBlocksShowTouchingPixelsNotALoneOne) {
  const struct {
    int w, h, pixels, want;
  } cases[] = {
      {4, 2, 1, 0}, {4, 2, 2, 15}, {5, 3, 1, 0}, {5, 3, 2, 15}, {2, 1, 1, 0}, {2, 1, 2, 15}, {3, 1, 1, 0},
      {16, 8, 15, 0}, {16, 8, 16, 15},
  };
  for (const auto& c : cases) {
    Page p = blank_page();
    for (int i = 0; i < c.pixels; ++i) p[size_t((40 + i / c.w) * pc::GFX_WIDTH + 100 + i % c.w)] = 15;
    EXPECT_EQ(pc::gfx_block_colour(p.data(), 100, 40, 100 + c.w, 40 + c.h), c.want)
        << c.pixels << " of " << c.w << "x" << c.h;
  }
}

// A line one pixel wide shows in the smallest blocks, where each block holds
// one of its pixels: its neighbours lie in the blocks beside.
TEST(GfxRender, ThinLinesShowInBlocksOfTwoPixels) {
  Page p = blank_page();
  fill(p, 101, 20, 102, 60, 14);  // vertical, x 101
  fill(p, 200, 81, 300, 82, 11);  // horizontal, y 81
  std::vector<uint8_t> cells(320 * 100 * 2);
  pc::gfx_downscale(p.data(), 320, 100, cells.data());
  for (int h = 20; h < 60; ++h) EXPECT_EQ(cells[size_t((h / 2) * 320 + 50) * 2 + (h & 1)], 14) << "half row " << h;
  for (int c = 100; c < 150; ++c) EXPECT_EQ(cells[size_t(40 * 320 + c) * 2 + 1], 11) << "column " << c;
}

// A uniform fill gives uniform cells at every picture size, however the
// uneven blocks fall on the pattern: the door's wide dots and close dots
// on black stay black, a half-tone checkerboard shows its colour, a solid
// fill its colour.
TEST(GfxRender, AUniformFillIsUniformAtEveryScale) {
  const struct {
    const char* what;
    uint8_t rows[8];  // the 8x8 pattern, bit 7 the leftmost pixel
    int want;
  } fills[] = {
      {"wide dots", {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}, 0},
      {"close dots", {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}, 0},
      {"checkerboard", {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 15},
      {"solid", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 15},
  };
  for (const auto& f : fills) {
    Page p = blank_page();
    for (int y = 0; y < pc::GFX_HEIGHT; ++y)
      for (int x = 0; x < pc::GFX_WIDTH; ++x)
        if (f.rows[y % 8] & (0x80 >> (x % 8))) p[size_t(y * pc::GFX_WIDTH + x)] = 15;
    for (auto [tc, tr] : {std::pair{80, 25}, std::pair{100, 30}, std::pair{120, 40}, std::pair{160, 50},
                          std::pair{200, 60}, std::pair{250, 80}, std::pair{300, 90}, std::pair{320, 100}}) {
      pc::GfxFit fit = pc::gfx_fit(tc, tr);
      std::vector<uint8_t> cells(size_t(fit.cols * fit.rows * 2));
      pc::gfx_downscale(p.data(), fit.cols, fit.rows, cells.data());
      int other = 0;
      for (uint8_t c : cells) other += c != f.want;
      EXPECT_EQ(other, 0) << f.what << " on a " << tc << "x" << tr << " terminal";
    }
  }
}

// Each cell covers its own pixels: 8x4 per half at 80x25, 4x2 at 160x50,
// uneven blocks at 118x37.
TEST(GfxRender, DownscaleMapsEveryCellToItsPixels) {
  for (auto [cols, rows] : {std::pair{80, 25}, std::pair{160, 50}, std::pair{118, 37}, std::pair{320, 100}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    // Every half cell in its own colour, from its own block's bounds.
    Page p = blank_page();
    auto colour_of = [&](int c, int h) { return 1 + (c * 7 + h * 3) % 15; };
    for (int h = 0; h < rows * 2; ++h)
      for (int c = 0; c < cols; ++c)
        fill(p, c * 640 / cols, h * 200 / (rows * 2), (c + 1) * 640 / cols, (h + 1) * 200 / (rows * 2), colour_of(c, h));
    std::vector<uint8_t> cells(size_t(cols * rows * 2));
    pc::gfx_downscale(p.data(), cols, rows, cells.data());
    int bad = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        for (int half = 0; half < 2; ++half)
          bad += cells[size_t((r * cols + c) * 2 + half)] != colour_of(c, r * 2 + half);
    EXPECT_EQ(bad, 0);
  }
}

// A 24-bit terminal that understands what the renderer may send: CUP, CUF,
// SGR 38;2 / 48;2, hiding the cursor, blanks and upper half blocks. Anything
// else fails the test.
struct ModelTerminal {
  struct Cell {
    uint32_t upper = 0xFFFFFFFF, lower = 0xFFFFFFFF;  // shown colours; all ones: never written
    bool written = false;
  };
  int cols, rows;
  std::vector<Cell> cells;
  int col = 0, row = 0;
  long fg = -1, bg = -1;
  bool cursor_visible = true;

  ModelTerminal(int c, int r) : cols(c), rows(r), cells(size_t(c * r)) {}
  Cell& at(int c, int r) { return cells[size_t(r * cols + c)]; }
  void clear_written() {
    for (Cell& c : cells) c.written = false;
  }

  void sgr(const std::vector<int>& ps) {
    for (size_t k = 0; k < ps.size(); k += 5) {
      ASSERT_TRUE(k + 4 < ps.size() && (ps[k] == 38 || ps[k] == 48) && ps[k + 1] == 2) << "only 24-bit colours";
      long rgb = long(ps[k + 2]) << 16 | ps[k + 3] << 8 | ps[k + 4];
      (ps[k] == 38 ? fg : bg) = rgb;
    }
  }

  void put(bool upper_half) {
    ASSERT_LT(col, cols);
    ASSERT_LT(row, rows);
    ASSERT_GE(bg, 0) << "a cell written with the terminal's default background";
    if (upper_half) {
      ASSERT_GE(fg, 0) << "a half block in the terminal's default foreground";
    }
    Cell& c = at(col, row);
    c.upper = uint32_t(upper_half ? fg : bg);
    c.lower = uint32_t(bg);
    c.written = true;
    ++col;
  }

  void play(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      if (s[i] == '\x1b') {
        ASSERT_LT(i + 2, s.size());
        ASSERT_EQ(s[i + 1], '[');
        size_t k = i + 2;
        bool priv = s[k] == '?';
        if (priv) ++k;
        std::vector<int> ps;
        std::string num;
        for (; k < s.size() && (std::isdigit((unsigned char)s[k]) || s[k] == ';'); ++k) {
          if (s[k] == ';') {
            ps.push_back(num.empty() ? 0 : std::stoi(num));
            num.clear();
          } else {
            num += s[k];
          }
        }
        if (!num.empty()) ps.push_back(std::stoi(num));
        ASSERT_LT(k, s.size());
        char f = s[k];
        if (priv) {
          ASSERT_TRUE(f == 'l' && ps == std::vector<int>{25}) << "only hiding the cursor";
          cursor_visible = false;
        } else if (f == 'H') {
          ASSERT_EQ(ps.size(), 2u);
          row = ps[0] - 1;
          col = ps[1] - 1;
        } else if (f == 'C') {
          col += ps.empty() ? 1 : ps[0];
        } else if (f == 'm') {
          sgr(ps);
        } else {
          ADD_FAILURE() << "unexpected CSI final " << f;
        }
        i = k + 1;
      } else if (s[i] == ' ') {
        put(false);
        ++i;
      } else if (s.compare(i, 3, "\xe2\x96\x80") == 0) {
        put(true);
        i += 3;
      } else {
        FAIL() << "unexpected byte " << int((unsigned char)s[i]) << " at " << i;
      }
      if (testing::Test::HasFatalFailure()) return;
    }
  }

  // The cells that differ from the page downscaled to the picture's size.
  int differences(const Page& p) {
    pc::GfxFit fit = pc::gfx_fit(cols, rows);
    std::vector<uint8_t> want(size_t(fit.cols * fit.rows * 2));
    pc::gfx_downscale(p.data(), fit.cols, fit.rows, want.data());
    int bad = 0;
    for (int r = 0; r < fit.rows; ++r)
      for (int c = 0; c < fit.cols; ++c) {
        const Cell& cell = at(c, r);
        bad += cell.upper != pc::EGA_PALETTE[want[size_t((r * fit.cols + c) * 2)]] ||
               cell.lower != pc::EGA_PALETTE[want[size_t((r * fit.cols + c) * 2 + 1)]];
      }
    return bad;
  }
  int written() const {
    int n = 0;
    for (const Cell& c : cells) n += c.written;
    return n;
  }
};

struct Renderer {
  pc::GfxShadow shadow;
  Renderer() { pc::gfx_shadow_reset(shadow); }
  std::string frame(const Page& p, int cols = 80, int rows = 25) {
    std::string out;
    pc::render_gfx_frame(p.data(), cols, rows, shadow, out);
    return out;
  }
};

// A door-like picture: a grey panel with a black frame, a red door, a
// yellow knob, a white line of text-like strokes on black.
Page door_page(int edge) {
  Page p = blank_page();
  fill(p, 195, 17, 406, 174, 8);
  fill(p, 198, 18, 403, 173, 0);
  fill(p, edge, 21, 400, 170, 4);
  fill(p, edge + 8, 86, edge + 14, 94, 14);
  for (int x = 40; x < 300; x += 3) fill(p, x, 182, x + 1, 190, 15);
  return p;
}

TEST(GfxRender, TheTerminalShowsTheDownscaledPage) {
  for (auto [cols, rows] : {std::pair{80, 25}, std::pair{100, 30}, std::pair{160, 50}, std::pair{237, 81}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    ModelTerminal term(cols, rows);
    Renderer r;
    std::mt19937 rng(7);
    Page pages[] = {door_page(201), door_page(260), door_page(330), blank_page(), blank_page(9)};
    Page noise = blank_page();
    for (auto& px : noise) px = uint8_t(rng() % 16);
    for (const Page& p : {pages[0], pages[1], pages[2], noise, pages[3], pages[4], pages[0]}) {
      term.play(r.frame(p, cols, rows));
      ASSERT_FALSE(testing::Test::HasFatalFailure());
      EXPECT_EQ(term.differences(p), 0);
      EXPECT_FALSE(term.cursor_visible);
    }
  }
}

TEST(GfxRender, OnlyChangedCellsAreWritten) {
  ModelTerminal term(80, 25);
  Renderer r;
  Page p = door_page(260);
  std::string first = r.frame(p);
  term.play(first);
  EXPECT_EQ(term.written(), 80 * 25) << "the first frame draws every cell";

  term.clear_written();
  EXPECT_EQ(r.frame(p), "") << "the same page again";

  // One block, the lower half of cell (62, 12): that cell alone.
  Page q = p;
  fill(q, 496, 100, 504, 104, 12);
  term.play(r.frame(q));
  EXPECT_EQ(term.written(), 1);
  EXPECT_TRUE(term.at(62, 12).written);
  EXPECT_EQ(term.differences(q), 0);

  // A pixel that does not change its block's colour sends nothing.
  q[size_t(100 * pc::GFX_WIDTH + 500)] = 0;
  EXPECT_EQ(r.frame(q), "");
  EXPECT_EQ(term.differences(q), 0);

  // The door opening: far fewer bytes than a full frame.
  term.clear_written();
  std::string step = r.frame(door_page(330));
  term.play(step);
  EXPECT_EQ(term.differences(door_page(330)), 0);
  EXPECT_LT(term.written(), 80 * 25 / 4);
  EXPECT_LT(step.size(), first.size() / 4);
}

TEST(GfxRender, AResetShadowOrANewSizeRedrawsEverything) {
  Renderer r;
  Page p = door_page(220);
  r.frame(p);
  pc::gfx_shadow_reset(r.shadow);
  ModelTerminal term(80, 25);
  term.play(r.frame(p));
  EXPECT_EQ(term.written(), 80 * 25);
  EXPECT_FALSE(term.cursor_visible);

  ModelTerminal big(160, 50);
  big.play(r.frame(p, 160, 50));
  EXPECT_EQ(big.written(), 160 * 50);
  EXPECT_EQ(big.differences(p), 0);
}

TEST(GfxRender, ColoursAreTheEgaPaletteIn24Bit) {
  EXPECT_EQ(pc::gfx_sgr(4, 14), "\x1b[38;2;170;0;0;48;2;255;255;85m");
  EXPECT_EQ(pc::gfx_sgr(-1, 6), "\x1b[48;2;170;85;0m");
  EXPECT_EQ(pc::gfx_sgr(9, -1), "\x1b[38;2;85;85;255m");
  EXPECT_EQ(pc::gfx_sgr(-1, -1), "");
}

// Terminals without 24-bit colour: the nearest colour of xterm's 6x6x6
// cube (EGA's 00/55/AA/FF channels are cube levels 0/1/3/5), or ANSI's 16
// with red and blue in their ANSI places and the bright ones at 90/100.
TEST(GfxRender, ColoursIn256AndIn16) {
  EXPECT_EQ(pc::gfx_sgr(4, 14, pc::COLOUR_256), "\x1b[38;5;124;48;5;227m");
  EXPECT_EQ(pc::gfx_sgr(-1, 6, pc::COLOUR_256), "\x1b[48;5;130m");
  EXPECT_EQ(pc::gfx_sgr(8, 15, pc::COLOUR_256), "\x1b[38;5;59;48;5;231m");
  EXPECT_EQ(pc::gfx_sgr(4, 14, pc::COLOUR_16), "\x1b[31;103m");
  EXPECT_EQ(pc::gfx_sgr(9, 1, pc::COLOUR_16), "\x1b[94;44m");
  EXPECT_EQ(pc::gfx_sgr(-1, 0, pc::COLOUR_16), "\x1b[40m");
  EXPECT_EQ(pc::gfx_sgr(-1, -1, pc::COLOUR_16), "");
}

TEST(GfxRender, TheColourDepthComesFromTheSettingColortermAndTerminfo) {
  const struct {
    const char* choice;
    const char* colorterm;
    const char* term;
    pc::ColourDepth want;
  } cases[] = {
      {"auto", "truecolor", "linux", pc::COLOUR_24BIT},
      {"auto", "24bit", nullptr, pc::COLOUR_24BIT},
      {"auto", nullptr, "no-such-terminal-256color", pc::COLOUR_256},
      {"auto", nullptr, "no-such-terminal-direct", pc::COLOUR_24BIT},
      {"auto", nullptr, "no-such-terminal", pc::COLOUR_16},
      {"auto", nullptr, nullptr, pc::COLOUR_16},
      {"auto", "yes", "vt100", pc::COLOUR_16},
      {"16", "truecolor", "xterm-256color", pc::COLOUR_16},
      {"256", nullptr, "linux", pc::COLOUR_256},
      {"24bit", nullptr, "linux", pc::COLOUR_24BIT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::colour_depth_choose(c.choice, c.colorterm, c.term), c.want)
        << c.choice << " " << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
  // The entries of ncurses-base, where this build reads terminfo.
  if (pc::terminfo_colours("linux") < 0) GTEST_SKIP() << "built without terminfo";
  EXPECT_EQ(pc::colour_depth_choose("auto", nullptr, "linux"), pc::COLOUR_16);
  EXPECT_EQ(pc::colour_depth_choose("auto", nullptr, "xterm-256color"), pc::COLOUR_256);
  EXPECT_EQ(pc::colour_depth_choose("auto", nullptr, "xterm"), pc::COLOUR_16);
}

TEST(GfxRender, GraphicsModesAreTheNonTextModes) {
  for (int mode : {0, 1, 2, 3, 7}) EXPECT_FALSE(pc::video_mode_is_graphics(mode)) << mode;
  for (int mode : {4, 6, 0x0D, 0x0E, 0x10, 0x12}) EXPECT_TRUE(pc::video_mode_is_graphics(mode)) << mode;
}

}  // namespace
