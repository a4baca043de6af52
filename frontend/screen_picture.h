// The machine's screen as a monitor shows it: the text screen drawn with the
// 8x16 font (80x25 cells, 640x400 pixels) or the visual graphics page with
// each of its 200 lines doubled, then shown at 4:3. Shared by the window and
// the launcher's PNG of the screen, so both give the same pixels.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/pc_font.h"
#include "platform/machine/machine_state.h"

namespace pc {

constexpr int PICTURE_W = 640;  // the screen's pixels before the aspect
constexpr int PICTURE_H = 400;
constexpr int SHOWN_W = 640;    // the picture at 4:3, scale 1
constexpr int SHOWN_H = 480;

// Colour numbers (0-15, the EGA/VGA palette) of every pixel.
struct Picture {
  uint8_t px[PICTURE_H][PICTURE_W];
};

// What blinks is shown in its visible phase when `blink_on` (characters with
// attribute bit 7 and the cursor); the PNG is always drawn so.
struct BlinkPhase {
  bool chars_on = true;
  bool cursor_on = true;
};

void picture_of_machine(const MachineState* st, const PcFont& font, BlinkPhase phase, Picture& out);
// Whether the text screen has anything that blinks: a visible cursor or a
// character with the blink attribute.
bool picture_blinks(const MachineState* st);

// The largest rectangle of 4:3 that fits w x h: an integer multiple of
// 640x480 when one fits, else the largest 4:3 rectangle.
struct Rect {
  int x, y, w, h;
};
Rect picture_fit(int w, int h);

// Scales the picture to w x h pixels (nearest neighbour: a uniform area stays
// uniform at every size), as 0xRRGGBB words, `pitch` words to a row.
void picture_scale(const Picture& pic, uint32_t* out, int w, int h, int pitch);

// Writes the picture at 4:3, w x h (SHOWN_W x SHOWN_H by default), as a PNG
// with the 16-colour palette. False with `err`.
bool picture_write_png(const Picture& pic, const std::string& path, std::string& err, int w = SHOWN_W,
                       int h = SHOWN_H);

}  // namespace pc
