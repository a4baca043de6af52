// Drawing the screen into pixels, and scaling it to a window or a file.
#include "frontend/screen_picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/gfx_renderer.h"
#include "platform/recorder/graphics_dump.h"
#include "platform/video/ega_palette.h"

namespace pc {

namespace {

// The BIOS cursor shape is in the 8-line cell numbering of the CGA (6-7
// underline, 0-7 block); a VGA with its 16-line cells shows it as its BIOS
// cursor emulation does: the lines counted from the bottom of the cell.
void cursor_lines(const MachineState* st, int& first, int& last) {
  int start = st->cursor_start & 0x1F, end = st->cursor_end & 0x1F;
  // A line number of 8 or more cannot be in the 8-line numbering, so both values are then taken as
  // 16-line ones.
  if (start >= 8 || end >= 8) {
    first = start;
    last = end;
  } else {
    first = start == 0 ? 0 : start + GLYPH_H - 8;
    last = end + GLYPH_H - 8;
  }
  // The 5-bit values reach 31, and a line past 15 would paint into the cell below. A first line
  // after the last one is left so: the drawing loop then paints nothing.
  if (last > GLYPH_H - 1) last = GLYPH_H - 1;
}

void draw_text(const MachineState* st, const PcFont& font, BlinkPhase phase, Picture& out) {
  for (int row = 0; row < SCREEN_ROWS; ++row)
    for (int col = 0; col < SCREEN_COLS; ++col) {
      const uint8_t* cell = &st->video[(row * SCREEN_COLS + col) * 2];
      uint8_t ch = cell[0], attr = cell[1];
      // Bit 7 is the blink flag, which leaves three bits for the background: 0x9F is a blinking 15
      // on 1.
      uint8_t fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
      bool hidden = (attr & 0x80) && !phase.chars_on;
      for (int y = 0; y < GLYPH_H; ++y) {
        uint8_t bits = hidden ? 0 : font.rows[ch][y];
        uint8_t* px = &out.px[row * GLYPH_H + y][col * GLYPH_W];
        for (int x = 0; x < GLYPH_W; ++x) px[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  // A cursor past the right or bottom edge is not drawn; its position indexes both the video
  // memory and the picture below.
  if (!st->cursor_visible || !phase.cursor_on || st->cursor_col >= SCREEN_COLS || st->cursor_row >= SCREEN_ROWS)
    return;
  int first = 0, last = 0;
  cursor_lines(st, first, last);
  // The cursor has the colour of the character under it.
  uint8_t fg = st->video[(st->cursor_row * SCREEN_COLS + st->cursor_col) * 2 + 1] & 0x0F;
  for (int y = first; y <= last; ++y)
    std::memset(&out.px[st->cursor_row * GLYPH_H + y][st->cursor_col * GLYPH_W], fg, GLYPH_W);
}

void draw_page(const uint8_t* page, Picture& out) {
  for (int y = 0; y < GFX_HEIGHT; ++y) {
    const uint8_t* line = page + y * GFX_WIDTH;
    std::memcpy(out.px[2 * y], line, GFX_WIDTH);
    std::memcpy(out.px[2 * y + 1], line, GFX_WIDTH);
  }
}

}  // namespace

void picture_of_machine(const MachineState* st, const PcFont& font, BlinkPhase phase, Picture& out) {
  if (video_mode_is_graphics(st->video_mode))
    draw_page(st->gfx_pages[st->gfx_visual_page % GFX_PAGES], out);
  else
    draw_text(st, font, phase, out);
}

bool picture_blinks(const MachineState* st) {
  if (video_mode_is_graphics(st->video_mode)) return false;
  if (st->cursor_visible) return true;
  for (int i = 0; i < SCREEN_ROWS * SCREEN_COLS; ++i)
    if (st->video[i * 2 + 1] & 0x80) return true;
  return false;
}

Rect picture_fit(int w, int h) {
  int scale = std::min(w / SHOWN_W, h / SHOWN_H);
  int pw, ph;
  // Whole multiples keep all pixels the same size. Only an area too small for scale 1 gets the
  // largest 4:3 rectangle instead: 400 pixels of width give 300 of height.
  if (scale >= 1) {
    pw = SHOWN_W * scale;
    ph = SHOWN_H * scale;
  } else if (w * 3 <= h * 4) {
    pw = w;
    ph = w * 3 / 4;
  } else {
    ph = h;
    pw = h * 4 / 3;
  }
  // The division can round down to 0: a width of 1 gives a height of 3 / 4, which is 0.
  if (pw < 1) pw = 1;
  if (ph < 1) ph = 1;
  return Rect{(w - pw) / 2, (h - ph) / 2, pw, ph};
}

// The pitch counts pixels, not bytes, and pixels between w and the pitch are left as they were.
void picture_scale(const Picture& pic, uint32_t* out, int w, int h, int pitch) {
  std::vector<int> src_x(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) src_x[size_t(x)] = int(int64_t(x) * PICTURE_W / w);
  int last_sy = -1;
  for (int y = 0; y < h; ++y) {
    int sy = int(int64_t(y) * PICTURE_H / h);
    uint32_t* dst = out + size_t(y) * size_t(pitch);
    // When enlarging, neighbouring rows often share a source line, and the row above is copied.
    // Starting from -1 makes row 0 always drawn, as it has no row above.
    if (sy == last_sy) {
      std::memcpy(dst, dst - pitch, size_t(w) * sizeof(uint32_t));
      continue;
    }
    const uint8_t* line = pic.px[sy];
    for (int x = 0; x < w; ++x) dst[x] = EGA_PALETTE[line[src_x[size_t(x)]] & 15];
    last_sy = sy;
  }
}

bool picture_write_png(const Picture& pic, const std::string& path, std::string& err, int w, int h) {
  // The same nearest-neighbour mapping as picture_scale, on colour numbers.
  std::vector<uint8_t> row(static_cast<size_t>(w));
  // All rows share one buffer, so a returned row holds only until the next call.
  return write_ega_png(
      path, w, h,
      [&](int y) {
        const uint8_t* line = pic.px[int64_t(y) * PICTURE_H / h];
        for (int x = 0; x < w; ++x) row[size_t(x)] = line[int64_t(x) * PICTURE_W / w];
        return row.data();
      },
      "the screen picture " + path + " is", err);
}

}  // namespace pc
