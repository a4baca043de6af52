// The text console: an 80x25 colour screen seen through a text window.
// Positions are (column, row), 1-based and relative to the window.
#pragma once

enum { CON_CURSOR_HIDDEN = 0, CON_CURSOR_NORMAL = 1, CON_CURSOR_SOLID = 2 };

// Sets the window to screen cells left..right, top..bottom (inclusive) and
// homes the cursor; invalid coordinates are ignored.
void con_window(int left, int top, int right, int bottom);
// Foreground 0-15, plus 128 for blinking (colour & 0x8F is taken).
void con_text_color(int color);
// Background: only the low three bits count.
void con_text_background(int color);
// Clears the window in the current colours and homes the cursor.
void con_clear(void);
// Clears from the cursor to the window's right edge; the cursor stays.
void con_clear_eol(void);
// Moves the cursor inside the window; a position outside it does nothing.
void con_goto_xy(int x, int y);
int con_where_x(void);
int con_where_y(void);
void con_set_cursor(int type);
// Writes at the cursor in the current colours: wraps at the window's right
// edge, scrolls the window at its bottom; "\r" to the window's first
// column, "\n" one row down, "\b" one column left, "\a" beeps.
void con_put_char(int ch);
void con_put_text(const char* s);
int con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The console device behind standard output: teletype rules at the BIOS
// cursor over the whole screen, the cells keeping their attributes.
void con_teletype(const char* text, unsigned length);
