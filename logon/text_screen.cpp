// The text-mode access screen: a verifying box whose six cells turn green
// 300 ms apart, then a blinking access box and the welcome line.
#include "logon/logon.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program.h"

namespace {

// Each row is 33 characters; the last one ends with a CR alone so that
// writing it never scrolls the 34-column box window.
const char* const verifying_box[6] = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xBF\r\n",
    "\xB3      Verifying Password       \xB3\r\n",
    "\xB3 \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB \xB3\r\n",
    "\xB3 \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB \xB3\r\n",
    "\xB3                               \xB3\r\n",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xD9\r",
};

const char* const access_box[6] = {
    "\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8"
    "\xF8\xF8\xF8\xF8\xF8\r\n",
    "\xF8        ACCESS GRANTED         \xF8\r\n",
    "\xF8        \xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8         \xF8\r\n",
    "\xF8   (Now running in TextMode)   \xF8\r\n",
    "\xF8 \x10  Hit any key to continue  \x11 \xF8\r\n",
    "\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8\xF8"
    "\xF8\xF8\xF8\xF8\xF8\r",
};

// One half of a cell: written once on each of the box's two block rows, over the blocks already
// there.
const char cell_string[] = "\xDB\xDB\xDB\xDB";

void write_box(const char* const rows[6]) {
  for (int i = 0; i < 6; ++i) con_put_text(rows[i]);
}

}  // namespace

// Ends in dos_exit rather than returning, and program_main relies on that after its text-mode
// test.
void run_text_screen(void) {
  con_window(1, 1, 80, 25);
  con_clear();
  con_set_cursor(CON_CURSOR_HIDDEN);
  con_text_color(4);

  // 34 columns for rows of 33 characters: the spare column keeps a full row from wrapping before
  // its own line break.
  con_window(24, 7, 57, 12);
  write_box(verifying_box);
  // The last row's lone CR leaves the cursor at (1, 6), so this lands on (3, 3), the first block
  // of the upper row.
  con_goto_xy(con_where_x() + 2, con_where_y() - 3);
  con_text_color(2);
  for (int cell = 0; cell < 6; ++cell) {
    con_put_text(cell_string);
    // Four characters took the cursor from column 3 to 7; this goes back to 3, one row down.
    con_goto_xy(con_where_x() - 4, con_where_y() + 1);
    con_put_text(cell_string);
    clk_wait(300);
    // From (7, 4) to (8, 3), past the gap: cells start at columns 3, 8, 13, 18, 23 and 28.
    con_goto_xy(con_where_x() + 1, con_where_y() - 1);
  }

  con_window(24, 7, 57, 12);
  con_clear();
  con_text_background(0);
  con_text_color(14 + 128);
  write_box(access_box);

  // Back to the full screen, as row 24 lies outside the six-row box window and con_goto_xy would
  // ignore it.
  con_window(1, 1, 80, 25);
  con_goto_xy(2, 2);
  con_text_color(14);
  con_put_text(welcome_line);

  con_text_color(15);
  con_text_background(0);
  con_goto_xy(1, 24);
  // A key typed during the animation is already in the ring and ends this wait at once.
  kbd_get_key();

  con_clear();
  con_set_cursor(CON_CURSOR_NORMAL);
  dos_exit(0);
}
