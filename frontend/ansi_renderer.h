// Draws the PC's text screen on an ANSI terminal: the bytes that take the
// terminal from what it shows (a shadow of the last frame drawn) to the
// machine's screen, changed cells only, runs of cells in one colour written
// together, cursor moves kept short.
//
// The renderer expects autowrap off (the frontend sends ESC [ ? 7 l) and a
// terminal of at least 80x25 with output processing off (LF only moves down).
#pragma once
#include <cstdint>
#include <string>

#include "platform/machine/machine_state.h"

namespace pc {

constexpr int SCREEN_CELLS = SCREEN_ROWS * SCREEN_COLS;

// What the terminal shows, as far as the frontend knows. A plain structure:
// it lives in memory shared by every process that draws on the terminal.
struct TermShadow {
  uint32_t valid;                    // 0: unknown, the next frame redraws every cell
  uint8_t video[SCREEN_CELLS * 2];   // character and attribute, as in video memory
  int16_t cursor_col, cursor_row;    // the terminal's cursor (0-based); -1 unknown
  int16_t cursor_visible;            // 0 / 1; -1 unknown
  int16_t sgr;                       // the PC attribute the colours are set to; -1 unknown
};

// Forgets everything: the next frame is a full redraw.
void shadow_reset(TermShadow& s);

struct RenderOptions {
  // The Linux console keeps bold (which its bright colours set) across a
  // later normal colour: turn it off explicitly.
  bool bright_sets_bold = false;
};

// Appends to `out` what makes the terminal show `video` (SCREEN_CELLS cells
// of character and attribute) with the cursor at (col, row), 0-based, shown
// or hidden; updates the shadow to match.
void render_frame(const uint8_t* video, int cursor_col, int cursor_row, bool cursor_visible, TermShadow& shadow,
                  std::string& out, const RenderOptions& opt = {});

// The SGR sequence that changes the colours from attribute `from` (-1:
// unknown) to `to`; "" when they are the same.
std::string sgr_change(int from, int to, const RenderOptions& opt = {});

// ANSI colour number (0-7) of a PC colour (0-7): red and blue swap places.
int ansi_colour(int pc_colour);

}  // namespace pc
