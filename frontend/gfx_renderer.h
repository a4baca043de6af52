// Draws the visual graphics page (640x200, colours 0-15) on a terminal in
// 24-bit, 256 or 16 colours: each character cell is an upper half block whose
// foreground is the upper half of the cell's pixel block and whose
// background is the lower half, the picture scaled to fit the terminal at
// the text screen's proportions (80x25 cells: 8x4 pixels per half cell).
//
// Like the text renderer it keeps a shadow of what the terminal shows and
// sends only the cells that changed; a page equal to the last one drawn
// costs one comparison and sends nothing.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/colour_depth.h"
#include "platform/machine/machine_state.h"

namespace pc {

// The largest picture: two pixels across and one pixel row per half cell.
constexpr int GFX_MAX_COLS = GFX_WIDTH / 2;
constexpr int GFX_MAX_ROWS = GFX_HEIGHT / 2;

// True for the BIOS modes that show a graphics page rather than the text
// screen (text: 0-3 and 7).
bool video_mode_is_graphics(int mode);

// The picture's size in cells on a terminal of cols x rows (at least 80x25):
// the text screen's 80:25, as large as fits, at most GFX_MAX_COLS x GFX_MAX_ROWS.
struct GfxFit {
  int cols, rows;
};
GfxFit gfx_fit(int term_cols, int term_rows);

// The colour shown for pixels [x0, x1) x [y0, y1) of a page: the colour that
// covers most of the block; when that is black, the most frequent other
// colour if it covers at least an eighth of the block (or half of a block
// of two) and one of its pixels there touches another of that colour
// (among its eight neighbours, inside the block or not). So one-pixel lines
// and small text on black stay visible while dot fills, whose dots stand
// alone, stay dark at every scale. Ties go to the lower colour number.
int gfx_block_colour(const uint8_t* page, int x0, int y0, int x1, int y1);

// The colours of a picture of cols x rows cells: for each cell, row by row,
// the upper and the lower half's colour (cols * rows * 2 bytes).
void gfx_downscale(const uint8_t* page, int cols, int rows, uint8_t* out);

// What the terminal shows of the graphics picture, as far as the frontend
// knows. A plain structure in the memory the processes of a run share.
struct GfxShadow {
  uint32_t valid;                 // 0: unknown, the next frame draws every cell
  int16_t cols, rows;             // the picture's size in cells
  int16_t fg, bg;                 // colours (0-15) the terminal is set to; -1 unknown
  int16_t cursor_col, cursor_row; // the terminal's cursor; -1 unknown
  uint8_t page[GFX_WIDTH * GFX_HEIGHT];            // the page last drawn
  uint8_t cells[GFX_MAX_COLS * GFX_MAX_ROWS * 2];  // upper, lower colour of each cell
};

void gfx_shadow_reset(GfxShadow& s);

// Appends to `out` what makes a terminal of term_cols x term_rows (at least
// 80x25, autowrap off) show `page` in its top-left corner with the cursor
// hidden; updates the shadow. Appends nothing when the page and the size
// are those of the last frame.
void render_gfx_frame(const uint8_t* page, int term_cols, int term_rows, GfxShadow& shadow, std::string& out,
                      ColourDepth depth = COLOUR_24BIT);

// The SGR sequence that sets the foreground and background to EGA colours
// fg and bg (0-15; -1 leaves that one alone): in 24-bit colour, as the
// nearest of xterm's 6x6x6 colour cube (256), or as ANSI's 16 colours
// (30-37 / 90-97 foreground, 40-47 / 100-107 background).
std::string gfx_sgr(int fg, int bg, ColourDepth depth = COLOUR_24BIT);

}  // namespace pc
