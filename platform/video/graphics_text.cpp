// Text: the 8x8 bitmap font and the stroked fonts of the .chr files, in
// either direction, placed by the justification.
#include <cmath>
#include <cstring>

#include "platform/graphics.h"
#include "platform/video/graphics_context.h"
#include "platform/video/graphics_formats.h"

namespace pc {
namespace {

// Stroked text sizes 1-10 as multiples of the font's own size (size 4).
const int kSizeNum[11] = {1, 3, 2, 3, 1, 4, 5, 2, 7, 8, 10};
const int kSizeDen[11] = {1, 5, 3, 4, 1, 3, 3, 1, 3, 3, 3};

const char* const kFontFiles[3] = {nullptr, "trip.chr", "litt.chr"};

bool parse_font(const std::vector<unsigned char>& f, GfxStrokeFont& out) {
  if (f.size() < GFX_FONT_HEADER + 4 || std::memcmp(f.data(), GFX_FONT_MAGIC, 8) != 0) return false;
  if (gfx_crc32(f.data(), f.size() - 4) != gfx_u32(&f[f.size() - 4])) return false;
  GfxStrokeFont font;
  font.first = gfx_u16(&f[12]);
  font.count = gfx_u16(&f[14]);
  font.scale_num = gfx_u16(&f[16]);
  font.scale_den = gfx_u16(&f[18]);
  font.top = f[20];
  font.bottom = f[21];
  size_t stroke_bytes = gfx_u16(&f[22]);
  size_t table = GFX_FONT_HEADER, strokes = table + font.count * 4;
  if (font.scale_num == 0 || font.scale_den == 0 || stroke_bytes % 3 != 0 ||
      f.size() != strokes + stroke_bytes + 4)
    return false;
  for (unsigned i = 0; i < font.count; ++i) {
    unsigned offset = gfx_u16(&f[table + i * 4]);
    if (offset % 3 != 0 || offset >= stroke_bytes) return false;
    font.offset.push_back(uint16_t(offset));
    font.advance.push_back(f[table + i * 4 + 2]);
  }
  font.strokes.assign(f.begin() + long(strokes), f.begin() + long(strokes + stroke_bytes));
  // Every character's strokes must end inside the stroke area.
  if (stroke_bytes == 0 || font.strokes[stroke_bytes - 3] != GFX_STROKE_END) return false;
  out = std::move(font);
  return true;
}

// Loads font 1 or 2 from the driver's directory when not loaded yet.
int load_font(GfxContext& g, int font) {
  if (g.stroke_loaded[font]) return GFX_OK;
  std::vector<unsigned char> file;
  if (!gfx_read_dos_file(gfx_join_path(g.dir, kFontFiles[font]), file)) return GFX_FONT_NOT_FOUND;
  if (!parse_font(file, g.stroke[font])) return GFX_INVALID_FONT;
  g.stroke_loaded[font] = true;
  return GFX_OK;
}

// Pixels per font unit of a stroked font at the current size, as a fraction.
struct Scale {
  long num, den;
  int px(long units) const { return int(std::lround(double(units) * double(num) / double(den))); }
};

Scale stroke_scale(const GfxContext& g) {
  const GfxStrokeFont& f = g.stroke[g.font];
  return {long(kSizeNum[g.size]) * f.scale_num, long(kSizeDen[g.size]) * f.scale_den};
}

bool has_glyph(const GfxStrokeFont& f, unsigned char c) { return c >= f.first && c < f.first + f.count; }

// Text width along the text and height across it, in pixels.
void measure(const GfxContext& g, const char* text, int* along, int* across) {
  size_t n = std::strlen(text);
  if (g.font == GFX_DEFAULT_FONT) {
    *along = int(n) * 8 * g.size;
    *across = 8 * g.size;
    return;
  }
  const GfxStrokeFont& f = g.stroke[g.font];
  long units = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)text[i];
    if (has_glyph(f, c)) units += f.advance[c - f.first];
  }
  Scale s = stroke_scale(g);
  *along = s.px(units);
  *across = s.px(f.top + f.bottom) + 1;
}

// Maps a point of the text's own frame (a along the text from its start,
// d down across it from the top line) to the screen, for the text box whose
// top-left corner is (bx, by) and whose length along the text is `len`.
struct Frame {
  int bx, by, len, direction;
  void map(int a, int d, int* x, int* y) const {
    if (direction == GFX_HORIZ_DIR) {
      *x = bx + a;
      *y = by + d;
    } else {  // a quarter turn anticlockwise: reads upwards, the tops face left
      *x = bx + d;
      *y = by + len - 1 - a;
    }
  }
};

void draw_bitmap_text(const GfxContext& g, const Frame& fr, const char* text) {
  uint8_t* page = gfx_active_pixels();
  int n = g.size;
  for (int i = 0; text[i]; ++i) {
    const unsigned char* glyph = gfx_font8x8[(unsigned char)text[i]];
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        if (!(glyph[r] & (0x80 >> c))) continue;
        for (int dy = 0; dy < n; ++dy)
          for (int dx = 0; dx < n; ++dx) {
            int x, y;
            fr.map((i * 8 + c) * n + dx, r * n + dy, &x, &y);
            gfx_plot(page, x, y, g.color);
          }
      }
  }
}

void draw_stroke_text(GfxContext& g, const Frame& fr, const char* text) {
  const GfxStrokeFont& f = g.stroke[g.font];
  Scale s = stroke_scale(g);
  long origin = 0;  // font units along the text
  for (size_t i = 0; text[i]; ++i) {
    unsigned char c = (unsigned char)text[i];
    if (!has_glyph(f, c)) continue;  // control characters and the like draw nothing
    unsigned k = c - f.first;
    int last_x = 0, last_y = 0;
    for (size_t p = f.offset[k]; p + 2 < f.strokes.size() && f.strokes[p] != GFX_STROKE_END; p += 3) {
      int x, y;
      fr.map(s.px(origin + f.strokes[p + 1]), s.px(f.top - f.strokes[p + 2]), &x, &y);
      // Strokes are thin solid lines whatever the line style.
      if (f.strokes[p] == GFX_STROKE_DRAW) gfx_draw_line(last_x, last_y, x, y, g.color, 0xFFFF, GFX_NORM_WIDTH);
      last_x = x;
      last_y = y;
    }
    origin += f.advance[k];
  }
}

void draw_text(GfxContext& g, int x, int y, const char* text) {
  int along, across;
  measure(g, text, &along, &across);
  bool vertical = g.direction == GFX_VERT_DIR;
  int box_w = vertical ? across : along, box_h = vertical ? along : across;
  int bx = g.justify_h == GFX_CENTER_TEXT ? x - box_w / 2 : g.justify_h == GFX_RIGHT_TEXT ? x - box_w : x;
  int by = g.justify_v == GFX_CENTER_TEXT ? y - box_h / 2 : g.justify_v == GFX_BOTTOM_TEXT ? y - box_h : y;
  Frame fr{bx, by, along, g.direction};
  if (g.font == GFX_DEFAULT_FONT) draw_bitmap_text(g, fr, text);
  else draw_stroke_text(g, fr, text);
}

}  // namespace
}  // namespace pc

using namespace pc;

void gfx_set_text_style(int font, int direction, int size) {
  GfxContext& g = gfx_require();
  if (font < GFX_DEFAULT_FONT || font > GFX_SMALL_FONT) {
    g.result = GFX_INVALID_FONT_NUM;
    return;
  }
  g.direction = direction == GFX_VERT_DIR ? GFX_VERT_DIR : GFX_HORIZ_DIR;
  if (size < 1 || size > 10) size = font == GFX_DEFAULT_FONT ? 1 : 4;
  if (font != GFX_DEFAULT_FONT) {
    int r = load_font(g, font);
    if (r != GFX_OK) {
      // Without its file the text still shows, in the bitmap font.
      g.result = r;
      font = GFX_DEFAULT_FONT;
      size = 1;
    }
  }
  g.font = font;
  g.size = size;
}

void gfx_set_text_justify(int horizontal, int vertical) {
  GfxContext& g = gfx_require();
  if (horizontal < GFX_LEFT_TEXT || horizontal > GFX_RIGHT_TEXT || vertical < GFX_BOTTOM_TEXT ||
      vertical > GFX_TOP_TEXT) {
    g.result = GFX_ERROR;
    return;
  }
  g.justify_h = horizontal;
  g.justify_v = vertical;
}

void gfx_out_text_xy(int x, int y, const char* text) { draw_text(gfx_require(), x, y, text); }

void gfx_out_text(const char* text) {
  GfxContext& g = gfx_require();
  draw_text(g, g.cp_x, g.cp_y, text);
  if (g.direction == GFX_HORIZ_DIR && g.justify_h == GFX_LEFT_TEXT) g.cp_x += gfx_text_width(text);
}

int gfx_text_width(const char* text) {
  int along, across;
  measure(gfx_require(), text, &along, &across);
  return along;
}

int gfx_text_height(const char* text) {
  int along, across;
  measure(gfx_require(), text, &along, &across);
  return across;
}
