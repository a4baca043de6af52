// Pixels, lines, rectangles and circles in the current colour and line style.
#include <cstdlib>

#include "platform/graphics.h"
#include "platform/video/graphics_context.h"

namespace pc {
namespace {

// The midpoint ellipse: the four symmetric points of each step.
void plot4(uint8_t* page, int cx, int cy, int x, int y, int color) {
  // On an axis, where x or y is 0, two of the four points coincide; that is harmless because
  // gfx_plot simply stores the colour.
  gfx_plot(page, cx + x, cy + y, color);
  gfx_plot(page, cx - x, cy + y, color);
  gfx_plot(page, cx + x, cy - y, color);
  gfx_plot(page, cx - x, cy - y, color);
}

void draw_ellipse(uint8_t* page, int cx, int cy, int rx, int ry, int color) {
  // A circle of radius 1 comes here with ry 0 and becomes three pixels in a row; radius 0 leaves
  // the centre alone.
  if (rx <= 0 || ry <= 0) {  // flat: a line across the centre
    for (int x = -rx; x <= rx; ++x) gfx_plot(page, cx + x, cy, color);
    for (int y = -ry; y <= ry; ++y) gfx_plot(page, cx, cy + y, color);
    return;
  }
  // Decision values scaled by 4 to stay in integers.
  long long a2 = (long long)rx * rx, b2 = (long long)ry * ry;
  long long x = 0, y = ry;
  // Four times the ellipse equation at (1, ry - 1/2), the midpoint between the next two
  // candidates; the factor 4 clears the quarter. For rx 2, ry 1 it is 4 - 16 + 4 = -8, so y stays
  // 1 for the next column.
  long long d = 4 * b2 - 4 * a2 * ry + a2;
  while (b2 * x <= a2 * y) {  // region 1: slope above -1
    plot4(page, cx, cy, int(x), int(y), color);
    if (d >= 0) {
      --y;
      d -= 8 * a2 * y;
    }
    ++x;
    d += 4 * b2 * (2 * x + 1);
  }
  // The midpoint now lies at (x + 1/2, y - 1), since region 2 steps y every time and x only when d
  // calls for it. The value is computed afresh from wherever region 1 stopped.
  d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
  while (y >= 0) {  // region 2
    plot4(page, cx, cy, int(x), int(y), color);
    if (d <= 0) {
      ++x;
      d += 8 * b2 * x;
    }
    --y;
    d += 4 * a2 * (1 - 2 * y);
  }
}

}  // namespace

unsigned gfx_line_pattern(const GfxContext& g) {
  switch (g.line_style) {
    case GFX_DOTTED_LINE: return 0xCCCC;
    case GFX_CENTER_LINE: return 0xFC78;
    case GFX_DASHED_LINE: return 0xF8F8;
    case GFX_USERBIT_LINE: return g.line_pattern & 0xFFFF;
    default: return 0xFFFF;
  }
}

// Bresenham's line with one error term for all directions. From (0,0) to (3,1), err starts at 3 -
// 1 = 2 and the pixels are (0,0), (1,0), (2,1), (3,1). Both ends are drawn, and a line of no
// length is one pixel.
void gfx_draw_line(int x1, int y1, int x2, int y2, int color, unsigned pattern, int thickness) {
  uint8_t* page = gfx_active_pixels();
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  bool shallow = dx >= -dy;
  int err = dx + dy;
  for (unsigned i = 0;; ++i) {
    // The pattern advances per step, even for clipped pixels, so a line entering from off screen
    // keeps its phase.
    if (pattern & (0x8000u >> (i & 15))) {
      gfx_plot(page, x1, y1, color);
      if (thickness == GFX_THICK_WIDTH) {
        // The two neighbours across the line make it three pixels wide.
        gfx_plot(page, x1 + !shallow, y1 + shallow, color);
        gfx_plot(page, x1 - !shallow, y1 - shallow, color);
      }
    }
    if (x1 == x2 && y1 == y2) break;
    // Both tests use the error from before this step, which lets a diagonal step move x and y
    // together.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

}  // namespace pc

using namespace pc;

void gfx_set_color(int color) { gfx_require().color = color & 15; }

int gfx_get_color(void) { return gfx_require().color; }

void gfx_set_line_style(int style, unsigned pattern, int thickness) {
  GfxContext& g = gfx_require();
  // Bad arguments leave the old style whole and are reported through gfx_result.
  if (style < GFX_SOLID_LINE || style > GFX_USERBIT_LINE || (thickness != GFX_NORM_WIDTH && thickness != GFX_THICK_WIDTH)) {
    g.result = GFX_ERROR;
    return;
  }
  g.line_style = style;
  g.line_pattern = pattern;
  g.thickness = thickness;
}

void gfx_put_pixel(int x, int y, int color) {
  gfx_require();
  gfx_plot(gfx_active_pixels(), x, y, color);
}

int gfx_get_pixel(int x, int y) {
  gfx_require();
  // The unsigned casts turn negative coordinates into huge ones, so one comparison covers both
  // edges.
  if ((unsigned)x >= (unsigned)GFX_WIDTH || (unsigned)y >= (unsigned)GFX_HEIGHT) return 0;
  return gfx_active_pixels()[y * GFX_WIDTH + x];
}

void gfx_move_to(int x, int y) {
  GfxContext& g = gfx_require();
  g.cp_x = x;
  g.cp_y = y;
}

int gfx_get_x(void) { return gfx_require().cp_x; }
int gfx_get_y(void) { return gfx_require().cp_y; }

namespace {

void styled_line(const GfxContext& g, int x1, int y1, int x2, int y2) {
  gfx_draw_line(x1, y1, x2, y2, g.color, gfx_line_pattern(g), g.thickness);
}

}  // namespace

void gfx_line(int x1, int y1, int x2, int y2) { styled_line(gfx_require(), x1, y1, x2, y2); }

void gfx_line_to(int x, int y) {
  GfxContext& g = gfx_require();
  styled_line(g, g.cp_x, g.cp_y, x, y);
  g.cp_x = x;
  g.cp_y = y;
}

// Each side is a separate line, so the pattern restarts at every corner. The current position
// stays put.
void gfx_rectangle(int left, int top, int right, int bottom) {
  GfxContext& g = gfx_require();
  styled_line(g, left, top, right, top);
  styled_line(g, right, top, right, bottom);
  styled_line(g, right, bottom, left, bottom);
  styled_line(g, left, bottom, left, top);
}

void gfx_circle(int x, int y, int radius) {
  GfxContext& g = gfx_require();
  if (radius < 0) return;
  // The 640x200 mode's pixels are about 2.2 times as tall as wide.
  int ry = (radius * 4500 + 5000) / 10000;
  draw_ellipse(gfx_active_pixels(), x, y, radius, ry, g.color);
}
