// Fill styles and the flood fill.
#include <cstring>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/video/graphics_context.h"

namespace pc {
namespace {

// The standard patterns, row = y & 7, bit 7 = the pixel at x & 7 == 0.
const unsigned char kPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty: colour 0
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // thin slashes
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // thick slashes
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // thick backslashes
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // thin backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleave
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // wide dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // close dots
};

// One bit per pixel: which pixels the fill has taken.
class PixelSet {
 public:
  PixelSet() : bits_((GFX_WIDTH * GFX_HEIGHT + 63) / 64, 0) {}
  bool has(int x, int y) const {
    unsigned i = unsigned(y * GFX_WIDTH + x);
    return bits_[i >> 6] >> (i & 63) & 1;
  }
  void add(int x, int y) {
    unsigned i = unsigned(y * GFX_WIDTH + x);
    bits_[i >> 6] |= uint64_t(1) << (i & 63);
  }

 private:
  std::vector<uint64_t> bits_;
};

}  // namespace
}  // namespace pc

using namespace pc;

void gfx_set_fill_style(int pattern, int color) {
  GfxContext& g = gfx_require();
  if (pattern < GFX_EMPTY_FILL || pattern > GFX_CLOSE_DOT_FILL) {
    g.result = GFX_ERROR;
    return;
  }
  std::memcpy(g.fill_pattern, kPatterns[pattern], 8);
  g.fill_color = color & 15;
}

void gfx_set_fill_pattern(const unsigned char pattern[8], int color) {
  GfxContext& g = gfx_require();
  std::memcpy(g.fill_pattern, pattern, 8);
  g.fill_color = color & 15;
}

// A span fill with an explicit stack. Which pixels belong to the region is
// judged on the picture as it was: a pixel is tested only before the fill
// takes it, so pattern pixels painted in the border colour neither stop
// the fill nor are taken twice, and the fill always ends.
void gfx_flood_fill(int x, int y, int border) {
  GfxContext& g = gfx_require();
  uint8_t* page = gfx_active_pixels();
  border &= 15;
  auto open = [&](int px, int py, const PixelSet& taken) {
    return page[py * GFX_WIDTH + px] != border && !taken.has(px, py);
  };
  if ((unsigned)x >= (unsigned)GFX_WIDTH || (unsigned)y >= (unsigned)GFX_HEIGHT) return;
  PixelSet taken;
  if (!open(x, y, taken)) return;

  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(x, y);
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    if (!open(sx, sy, taken)) continue;
    int left = sx, right = sx;
    while (left > 0 && open(left - 1, sy, taken)) --left;
    while (right < GFX_WIDTH - 1 && open(right + 1, sy, taken)) ++right;
    unsigned char row = g.fill_pattern[sy & 7];
    for (int px = left; px <= right; ++px) {
      taken.add(px, sy);
      page[sy * GFX_WIDTH + px] = (row & (0x80 >> (px & 7))) ? uint8_t(g.fill_color) : 0;
    }
    // One seed for each run of open pixels above and below the span.
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= GFX_HEIGHT) continue;
      bool in_run = false;
      for (int px = left; px <= right; ++px) {
        bool o = open(px, ny, taken);
        if (o && !in_run) stack.emplace_back(px, ny);
        in_run = o;
      }
    }
  }
}
