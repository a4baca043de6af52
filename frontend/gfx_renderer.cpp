// The visual graphics page as half blocks in 24-bit, 256 or 16 colours.
#include "frontend/gfx_renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/ansi_renderer.h"
#include "platform/video/ega_palette.h"

namespace pc {
namespace {

constexpr int PAGE_BYTES = GFX_WIDTH * GFX_HEIGHT;
constexpr const char* UPPER_HALF = "\xe2\x96\x80";  // U+2580

void append_rgb(std::string& out, int colour) {
  uint32_t rgb = EGA_PALETTE[colour & 15];
  out += std::to_string(rgb >> 16);
  out += ';';
  out += std::to_string((rgb >> 8) & 0xFF);
  out += ';';
  out += std::to_string(rgb & 0xFF);
}

// The colour of xterm's 6x6x6 cube (16 + 36 r + 6 g + b, levels 0, 95,
// 135, 175, 215, 255) nearest to an EGA colour, whose channels are 00, 55,
// AA or FF: those are the levels 0, 1, 3 and 5.
int cube_index(int colour) {
  uint32_t rgb = EGA_PALETTE[colour & 15];
  auto level = [](uint32_t v) { return v == 0 ? 0 : v == 0x55 ? 1 : v == 0xAA ? 3 : 5; };
  return 16 + 36 * level(rgb >> 16) + 6 * level((rgb >> 8) & 0xFF) + level(rgb & 0xFF);
}

std::string position(int col, int row) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// Whether a pixel of `colour` in the block has a neighbour of that colour
// (of its eight, anywhere on the page).
bool has_touching_pixel(const uint8_t* page, int x0, int y0, int x1, int y1, int colour) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if ((page[y * GFX_WIDTH + x] & 15) != colour) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if ((dx || dy) && nx >= 0 && nx < GFX_WIDTH && ny >= 0 && ny < GFX_HEIGHT &&
              (page[ny * GFX_WIDTH + nx] & 15) == colour)
            return true;
        }
    }
  return false;
}

}  // namespace

bool video_mode_is_graphics(int mode) { return mode >= 4 && mode != 7; }

GfxFit gfx_fit(int term_cols, int term_rows) {
  int rows = std::min({term_rows, GFX_MAX_ROWS, term_cols * SCREEN_ROWS / SCREEN_COLS});
  if (rows < SCREEN_ROWS) rows = SCREEN_ROWS;
  return GfxFit{rows * SCREEN_COLS / SCREEN_ROWS, rows};
}

int gfx_block_colour(const uint8_t* page, int x0, int y0, int x1, int y1) {
  int counts[16] = {};
  for (int y = y0; y < y1; ++y) {
    const uint8_t* line = page + y * GFX_WIDTH;
    for (int x = x0; x < x1; ++x) ++counts[line[x] & 15];
  }
  int best = 0;
  for (int c = 1; c < 16; ++c)
    if (counts[c] > counts[best]) best = c;
  if (best != 0) return best;
  int other = -1;
  for (int c = 1; c < 16; ++c)
    if (counts[c] > 0 && (other < 0 || counts[c] > counts[other])) other = c;
  // The dots of a fill pattern stand alone; lines and strokes do not. Only
  // a colour with a pixel that touches another of its own (across the
  // block's edges too) shows on black, so a uniform dot fill is dark at
  // every scale, however the blocks fall on its pattern.
  int area = (x1 - x0) * (y1 - y0), n = other > 0 ? counts[other] : 0;
  if (n == 0 || !(n * 8 >= area || n * 2 >= area)) return 0;
  return has_touching_pixel(page, x0, y0, x1, y1, other) ? other : 0;
}

void gfx_downscale(const uint8_t* page, int cols, int rows, uint8_t* out) {
  int halves = rows * 2;
  for (int h = 0; h < halves; ++h) {
    int y0 = h * GFX_HEIGHT / halves, y1 = (h + 1) * GFX_HEIGHT / halves;
    uint8_t* cell = out + (h / 2) * cols * 2 + (h & 1);
    for (int c = 0; c < cols; ++c) {
      int x0 = c * GFX_WIDTH / cols, x1 = (c + 1) * GFX_WIDTH / cols;
      cell[c * 2] = uint8_t(gfx_block_colour(page, x0, y0, x1, y1));
    }
  }
}

void gfx_shadow_reset(GfxShadow& s) {
  s.valid = 0;
  s.cols = s.rows = 0;
  s.fg = s.bg = -1;
  s.cursor_col = s.cursor_row = -1;
}

std::string gfx_sgr(int fg, int bg, ColourDepth depth) {
  if (fg < 0 && bg < 0) return "";
  std::string s = "\x1b[";
  auto add = [&](int colour, bool background) {
    if (s.size() > 2) s += ';';
    if (depth == COLOUR_16) {
      int base = (colour & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
      s += std::to_string(base + ansi_colour(colour & 7));
    } else if (depth == COLOUR_256) {
      s += background ? "48;5;" : "38;5;";
      s += std::to_string(cube_index(colour));
    } else {
      s += background ? "48;2;" : "38;2;";
      append_rgb(s, colour);
    }
  };
  if (fg >= 0) add(fg, false);
  if (bg >= 0) add(bg, true);
  return s + "m";
}

void render_gfx_frame(const uint8_t* page, int term_cols, int term_rows, GfxShadow& sh, std::string& out,
                      ColourDepth depth) {
  GfxFit fit = gfx_fit(term_cols, term_rows);
  bool full = !sh.valid || sh.cols != fit.cols || sh.rows != fit.rows;
  if (!full && std::memcmp(page, sh.page, PAGE_BYTES) == 0) return;
  if (full) {
    out += "\x1b[?25l";
    sh.fg = sh.bg = -1;
    sh.cursor_col = sh.cursor_row = -1;
  }
  std::vector<uint8_t> cells(size_t(fit.cols * fit.rows * 2));
  gfx_downscale(page, fit.cols, fit.rows, cells.data());
  for (int row = 0; row < fit.rows; ++row) {
    for (int col = 0; col < fit.cols; ++col) {
      int i = (row * fit.cols + col) * 2;
      int up = cells[size_t(i)], lo = cells[size_t(i + 1)];
      if (!full && sh.cells[i] == up && sh.cells[i + 1] == lo) continue;
      if (sh.cursor_row != row || sh.cursor_col != col) {
        if (sh.cursor_row == row && sh.cursor_col >= 0 && sh.cursor_col < col) {
          int n = col - sh.cursor_col;
          out += n == 1 ? "\x1b[C" : "\x1b[" + std::to_string(n) + "C";
        } else {
          out += position(col, row);
        }
      }
      // Both halves alike: a blank in the background colour.
      bool blank = up == lo;
      out += gfx_sgr(!blank && sh.fg != up ? up : -1, sh.bg != lo ? lo : -1, depth);
      out += blank ? " " : UPPER_HALF;
      if (!blank) sh.fg = int16_t(up);
      sh.bg = int16_t(lo);
      sh.cells[i] = uint8_t(up);
      sh.cells[i + 1] = uint8_t(lo);
      // At the right edge (autowrap off) terminals differ on where the
      // cursor stays.
      sh.cursor_col = int16_t(col + 1 < term_cols ? col + 1 : -1);
      sh.cursor_row = int16_t(row);
    }
  }
  std::memcpy(sh.page, page, PAGE_BYTES);
  sh.cols = int16_t(fit.cols);
  sh.rows = int16_t(fit.rows);
  sh.valid = 1;
}

}  // namespace pc
