// The framed panel in the middle of the screen that the controller
// stand-ins talk through.
#pragma once

// Clears the screen and draws a framed blue panel titled `title`; the
// text window is then the panel's inside, 45 columns by 7 rows.
void draw_panel(const char* title);
// Clears row `row` of the panel and writes `text` on it in `color`; the
// cursor stays after the text.
void panel_line(int row, int color, const char* text);

enum { PANEL_TEXT = 15, PANEL_ALERT = 14 };
