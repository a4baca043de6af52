// The graphics library: adapter detection, the EGA/VGA driver in the
// 640x200, 16-colour mode with four display pages, drawing, stroked and
// bitmap text. Coordinates are pixels, x 0-639 left to right, y 0-199 top
// to bottom; drawing outside the screen is clipped. docs/graphics.md has
// the driver and font file formats.
#pragma once

// Adapter classes as detection reports them.
enum {
  GFX_DETECT = 0,  // gfx_init: detect the adapter and take its best mode
  GFX_CGA = 1,
  GFX_MCGA = 2,
  GFX_EGA = 3,      // EGA, colour display, more than 64 KB
  GFX_EGA64 = 4,    // EGA with 64 KB
  GFX_EGAMONO = 5,  // EGA on a monochrome display
  GFX_IBM8514 = 6,
  GFX_HERCMONO = 7,
  GFX_ATT400 = 8,
  GFX_VGA = 9,
  GFX_PC3270 = 10,
};

// Modes of the EGA/VGA driver (driver GFX_EGA or GFX_VGA).
enum { GFX_EGALO = 0 };  // 640x200, 16 colours, four pages

// Results (gfx_result).
enum {
  GFX_OK = 0,
  GFX_NO_INIT = -1,        // not initialised
  GFX_NOT_DETECTED = -2,   // no graphics adapter the driver can drive
  GFX_FILE_NOT_FOUND = -3, // the driver file is missing
  GFX_INVALID_DRIVER = -4, // the driver file is damaged or of another driver
  GFX_FONT_NOT_FOUND = -8, // a font file is missing: the bitmap font is used
  GFX_INVALID_MODE = -10,
  GFX_ERROR = -11,
  GFX_INVALID_FONT = -13,  // a font file is damaged: the bitmap font is used
  GFX_INVALID_FONT_NUM = -14,
};

// Line styles (gfx_set_line_style) and thicknesses.
enum { GFX_SOLID_LINE = 0, GFX_DOTTED_LINE = 1, GFX_CENTER_LINE = 2, GFX_DASHED_LINE = 3, GFX_USERBIT_LINE = 4 };
enum { GFX_NORM_WIDTH = 1, GFX_THICK_WIDTH = 3 };

// Fill patterns (gfx_set_fill_style): set bits in the fill colour, the
// others in colour 0.
enum {
  GFX_EMPTY_FILL = 0,
  GFX_SOLID_FILL = 1,
  GFX_LINE_FILL = 2,
  GFX_LTSLASH_FILL = 3,
  GFX_SLASH_FILL = 4,
  GFX_BKSLASH_FILL = 5,
  GFX_LTBKSLASH_FILL = 6,
  GFX_HATCH_FILL = 7,
  GFX_XHATCH_FILL = 8,
  GFX_INTERLEAVE_FILL = 9,
  GFX_WIDE_DOT_FILL = 10,
  GFX_CLOSE_DOT_FILL = 11,
};

// Fonts, directions and justification (gfx_set_text_style, gfx_set_text_justify).
enum { GFX_DEFAULT_FONT = 0, GFX_TRIPLEX_FONT = 1, GFX_SMALL_FONT = 2 };
enum { GFX_HORIZ_DIR = 0, GFX_VERT_DIR = 1 };
enum { GFX_LEFT_TEXT = 0, GFX_CENTER_TEXT = 1, GFX_RIGHT_TEXT = 2 };
enum { GFX_BOTTOM_TEXT = 0, GFX_TOP_TEXT = 2 };

// The adapter class the machine's display.adapter setting names, or
// GFX_NOT_DETECTED when it has no graphics adapter.
int gfx_detect(void);
// Starts graphics with `driver` (GFX_EGA or GFX_VGA; GFX_DETECT chooses)
// and `mode`, loading the driver file egavga.bgi from the DOS directory
// `dir` ("" = current directory). Returns GFX_OK or a negative result; the
// display stays in text mode on failure. Clears all four pages and puts
// the drawing state at its start: colour 15, solid thin lines, solid fill
// in colour 15, bitmap font horizontal size 1, left/top justification,
// active and visual page 0, current position (0, 0).
int gfx_init(int driver, int mode, const char* dir);
// The result of the last operation that can fail, cleared by reading it.
int gfx_result(void);
const char* gfx_error_text(int result);

// Every call below needs a successful gfx_init: without one it writes
// "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n" to
// the console and ends the program with exit code 255.

void gfx_set_color(int color);
int gfx_get_color(void);
// `pattern` counts only for GFX_USERBIT_LINE; thickness 1 or 3.
void gfx_set_line_style(int style, unsigned pattern, int thickness);
// Pattern GFX_EMPTY_FILL..GFX_CLOSE_DOT_FILL.
void gfx_set_fill_style(int pattern, int color);
// A user-defined 8x8 pattern: row r is pattern[r], bit 7 the leftmost pixel.
void gfx_set_fill_pattern(const unsigned char pattern[8], int color);

void gfx_put_pixel(int x, int y, int color);
int gfx_get_pixel(int x, int y);  // colour of the active page's pixel; 0 outside
void gfx_move_to(int x, int y);
int gfx_get_x(void);
int gfx_get_y(void);
void gfx_line(int x1, int y1, int x2, int y2);
// Line from the current position, which then moves to (x, y).
void gfx_line_to(int x, int y);
void gfx_rectangle(int left, int top, int right, int bottom);
// Outline in the current colour; the vertical radius is corrected for the
// mode's tall pixels (aspect 4500/10000).
void gfx_circle(int x, int y, int radius);
// Fills the region around (x, y) that pixels of `border` enclose (four-way
// connected, judged on the picture before the fill) with the fill pattern.
void gfx_flood_fill(int x, int y, int border);

// Font 0 bitmap 8x8 (code page 437), 1 triplex (trip.chr), 2 small
// (litt.chr), the font files loaded from gfx_init's directory. A font file
// that cannot be loaded leaves the bitmap font in force at size 1 and sets
// GFX_FONT_NOT_FOUND or GFX_INVALID_FONT.
void gfx_set_text_style(int font, int direction, int size);
void gfx_set_text_justify(int horizontal, int vertical);
// Text in the current colour and style, placed by the justification. In
// direction 1 the text reads from bottom to top; (x, y) is then the
// top-left corner of the turned text box under left/top justification.
void gfx_out_text_xy(int x, int y, const char* text);
// Text at the current position; under left justification in direction 0
// the position moves past it.
void gfx_out_text(const char* text);
int gfx_text_width(const char* text);   // pixels along the text
int gfx_text_height(const char* text);  // pixels across it

void gfx_set_active_page(int page);
void gfx_set_visual_page(int page);
int gfx_get_active_page(void);
int gfx_get_visual_page(void);
// Clears the active page to colour 0; current position (0, 0).
void gfx_clear_device(void);
// Back to the text mode in force before gfx_init: the BIOS clears the text
// screen. Drawing still goes to the pages, unseen.
void gfx_restore_text_mode(void);
// Restores the text mode and ends the graphics session.
void gfx_close(void);
