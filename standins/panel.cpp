/*
 * Draws a framed, titled panel and writes its message rows. Drawing moves through several text
 * windows and ends with one inside the frame, which stays in force afterwards. Row writing relies
 * on that window and its background colour, so the panel must be drawn first.
 */
#include "standins/panel.h"

#include <cstring>

#include "platform/console.h"

namespace {
// Screen cells of the frame.
enum { LEFT = 16, TOP = 8, RIGHT = 64, BOTTOM = 16 };
enum { BLACK = 0, BLUE = 1, LIGHT_CYAN = 11, LIGHT_GRAY = 7 };
}  // namespace

void draw_panel(const char* title) {
  con_window(1, 1, 80, 25);
  con_text_color(LIGHT_GRAY);
  con_text_background(BLACK);
  con_clear();
  con_set_cursor(CON_CURSOR_NORMAL);

  con_window(LEFT, TOP, RIGHT, BOTTOM);
  con_text_background(BLUE);
  con_text_color(LIGHT_CYAN);
  con_clear();
  int width = RIGHT - LEFT + 1, height = BOTTOM - TOP + 1;
  for (int x = 2; x < width; ++x) {
    con_goto_xy(x, 1);
    con_put_char(205);
    con_goto_xy(x, height);
    con_put_char(205);
  }
  for (int y = 2; y < height; ++y) {
    con_goto_xy(1, y);
    con_put_char(186);
    con_goto_xy(width, y);
    con_put_char(186);
  }
  con_goto_xy(1, 1);
  con_put_char(201);
  con_goto_xy(width, 1);
  con_put_char(187);
  con_goto_xy(1, height);
  con_put_char(200);
  // The bottom-right corner is the panel's last cell: writing it through the
  // window would scroll the panel, so the window is widened for it.
  con_window(LEFT, TOP, RIGHT + 1, BOTTOM);
  con_goto_xy(width, height);
  con_put_char(188);

  int len = int(std::strlen(title)) + 2;
  con_window(LEFT, TOP, RIGHT, BOTTOM);
  // Centres the title with its two blanks: a 28-character title takes 30 of the 49 columns and
  // starts at column 10.
  con_goto_xy((width - len) / 2 + 1, 1);
  con_text_color(PANEL_ALERT);
  con_put_char(' ');
  con_put_text(title);
  con_put_char(' ');

  con_window(LEFT + 2, TOP + 1, RIGHT - 2, BOTTOM - 1);
  con_text_color(PANEL_TEXT);
}

void panel_line(int row, int color, const char* text) {
  // Clearing from column 1 removes a longer earlier message. The normal text colour is restored at
  // the end, so input echoed after an alert does not take its colour.
  con_goto_xy(1, row);
  con_clear_eol();
  con_text_color(color);
  con_put_text(text);
  con_text_color(PANEL_TEXT);
}
