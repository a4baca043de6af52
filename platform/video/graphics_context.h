// The graphics library's state of one process and the helpers its parts
// share. The pixels themselves live in the machine state (four pages of
// one byte per pixel), so a frontend or a dump sees what was drawn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace pc {

// A stroked font as loaded from its file.
struct GfxStrokeFont {
  unsigned first = 0, count = 0;
  unsigned scale_num = 1, scale_den = 1;
  int top = 0, bottom = 0;
  std::vector<uint16_t> offset;   // per character, into strokes
  std::vector<uint8_t> advance;   // per character, font units
  std::vector<int8_t> strokes;    // op, x, y triples
};

struct GfxContext : ServiceState {
  bool initialised = false;
  bool graphics_shown = false;    // false after gfx_restore_text_mode
  int result = 0;
  std::string dir;                // where the driver was found: fonts come from here
  uint8_t text_mode = 3;          // BIOS mode in force before gfx_init
  int color = 15;
  int line_style = 0;
  unsigned line_pattern = 0xFFFF;
  int thickness = 1;
  int fill_color = 15;
  unsigned char fill_pattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  int cp_x = 0, cp_y = 0;         // current position
  int font = 0, direction = 0, size = 1;
  int justify_h = 0, justify_v = 2;
  GfxStrokeFont stroke[3];        // [1] triplex, [2] small, when loaded
  bool stroke_loaded[3] = {false, false, false};
};

// This process's graphics state (reset when the process attaches anew).
GfxContext& gfx_ctx();
// Ends the program with the BGI error when graphics is not initialised.
GfxContext& gfx_require();

// The active page's pixels.
uint8_t* gfx_active_pixels();
inline void gfx_plot(uint8_t* page, int x, int y, int color) {
  if ((unsigned)x < (unsigned)GFX_WIDTH && (unsigned)y < (unsigned)GFX_HEIGHT)
    page[y * GFX_WIDTH + x] = uint8_t(color & 15);
}

// Draws a line on the active page: `pattern` bit 15 is the first pixel,
// thickness 1 or 3.
void gfx_draw_line(int x1, int y1, int x2, int y2, int color, unsigned pattern, int thickness);
// The pattern word of the current line style.
unsigned gfx_line_pattern(const GfxContext& g);
// Reads a whole DOS file; false when it cannot be opened or read.
bool gfx_read_dos_file(const std::string& path, std::vector<unsigned char>& out);
// DIR\NAME, as DOS would join them.
std::string gfx_join_path(const std::string& dir, const char* name);

extern const unsigned char gfx_font8x8[256][8];

}  // namespace pc
