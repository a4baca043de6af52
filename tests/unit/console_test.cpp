// The console's rules: windows, wrap, scroll, CR/LF, clearing, colours,
// cursor, and the teletype device behind standard output.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/console.h"
#include "platform/video/cp437.h"
#include "tests/unit/test_machine.h"

namespace {

uint8_t ch_at(int col, int row) { return pc::proc().st->video[((row - 1) * 80 + col - 1) * 2]; }
uint8_t attr_at(int col, int row) { return pc::proc().st->video[((row - 1) * 80 + col - 1) * 2 + 1]; }
std::string text_at(int col, int row, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char(ch_at(col + i, row));
  return s;
}
int cursor_col() { return pc::proc().st->cursor_col + 1; }
int cursor_row() { return pc::proc().st->cursor_row + 1; }

class Console : public ::testing::Test {
 protected:
  TestMachine m;
};

TEST_F(Console, StartsWithTheColoursUnderTheCursorBlinkingOff) {
  // A fresh process on a screen whose cell under the cursor is blinking yellow on blue.
  pc::MachineState* st = m.st();
  st->cursor_col = 4;
  st->cursor_row = 2;
  st->video[(2 * 80 + 4) * 2 + 1] = 0x9E;
  std::string dir = m.dir(), err;
  pc::machine_detach();
  ASSERT_TRUE(pc::machine_attach(dir, err)) << err;
  EXPECT_EQ(pc::proc().con.attr, 0x1E);
}

TEST_F(Console, WritesWrapAtTheWindowEdgeAndScrollTheWindowOnly) {
  con_text_background(0);
  con_text_color(7);
  con_clear();
  con_put_text("OUTSIDE");  // row 1, outside the window below
  con_window(10, 5, 14, 6);  // 5 columns, 2 rows
  con_text_background(1);
  con_text_color(14);
  con_put_text("ABCDEFGHIJKL");
  // ABCDE on row 5, FGHIJ on row 6; K wraps below the bottom: scroll, KL on row 6.
  EXPECT_EQ(text_at(10, 5, 5), "FGHIJ");
  EXPECT_EQ(text_at(10, 6, 5), "KL   ");
  EXPECT_EQ(attr_at(14, 6), 0x1E);  // the new row is blank in the current colours
  EXPECT_EQ(text_at(1, 1, 7), "OUTSIDE");
  EXPECT_EQ(ch_at(9, 5), ' ');
  EXPECT_EQ(ch_at(15, 5), ' ');
  EXPECT_EQ(con_where_x(), 3);
  EXPECT_EQ(con_where_y(), 2);
}

TEST_F(Console, WritingTheBottomRightCellScrolls) {
  con_window(1, 1, 3, 2);
  con_put_text("abcdef");
  EXPECT_EQ(text_at(1, 1, 3), "def");
  EXPECT_EQ(text_at(1, 2, 3), "   ");
  EXPECT_EQ(con_where_x(), 1);
  EXPECT_EQ(con_where_y(), 2);
}

TEST_F(Console, ControlCharacters) {
  struct Case {
    const char* text;
    int x, y;
  } cases[] = {
      {"abc\r", 1, 1},    // CR: the window's first column
      {"abc\n", 4, 2},    // LF: one row down, same column
      {"abc\r\n", 1, 2},
      {"abc\b", 3, 1},    // BS: one left, nothing erased
      {"\b", 1, 1},       // BS at the left edge stays
      {"ab\a", 3, 1},     // BEL: no movement
  };
  for (const auto& c : cases) {
    con_window(20, 10, 40, 15);
    con_clear();
    con_put_text(c.text);
    EXPECT_EQ(con_where_x(), c.x) << c.text;
    EXPECT_EQ(con_where_y(), c.y) << c.text;
  }
  con_clear();
  con_put_text("abc\bX");  // "\b" erases nothing: the next write overwrites
  EXPECT_EQ(text_at(20, 10, 3), "abX");
  con_put_text("\b\b");
  EXPECT_EQ(text_at(20, 10, 3), "abX");
}

TEST_F(Console, LineFeedOnTheLastRowScrollsTheWindow) {
  con_window(5, 20, 10, 21);
  con_clear();
  con_put_text("one\r\ntwo\r\nthree");
  EXPECT_EQ(text_at(5, 20, 5), "two  ");
  EXPECT_EQ(text_at(5, 21, 5), "three");
}

TEST_F(Console, ClearingUsesTheCurrentColoursAndHomes) {
  con_window(3, 3, 6, 4);
  con_text_background(2);
  con_text_color(15);
  con_put_text("xy");
  con_clear();
  EXPECT_EQ(con_where_x(), 1);
  EXPECT_EQ(con_where_y(), 1);
  for (int r = 3; r <= 4; ++r)
    for (int c = 3; c <= 6; ++c) {
      EXPECT_EQ(ch_at(c, r), ' ');
      EXPECT_EQ(attr_at(c, r), 0x2F);
    }
  EXPECT_EQ(attr_at(7, 3), 0x07);  // outside the window: untouched
  con_put_text("ab");
  con_goto_xy(2, 1);
  con_text_background(4);
  con_clear_eol();
  EXPECT_EQ(text_at(3, 3, 4), "a   ");
  EXPECT_EQ(attr_at(6, 3), 0x4F);
  EXPECT_EQ(attr_at(7, 3), 0x07);
  EXPECT_EQ(con_where_x(), 2);  // clear to end of row does not move the cursor
}

TEST_F(Console, ColourRules) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  } cases[] = {
      {15, 0, 0x0F}, {142, 0, 0x8E},  // 128 sets blinking
      {4, 7, 0x74},  {128, 7, 0xF0},
      {1, 15, 0x71},  // background: low three bits, 15 is light grey
      {14, 9, 0x1E},  // 9 is blue
      {31, 0, 0x0F},  // foreground & 0x8F
  };
  for (const auto& c : cases) {
    con_text_color(c.fg);
    con_text_background(c.bg);
    EXPECT_EQ(pc::proc().con.attr, c.attr) << c.fg << "/" << c.bg;
  }
  con_text_color(142);
  con_text_color(14);  // a plain colour clears blinking, keeps the background
  con_text_background(3);
  EXPECT_EQ(pc::proc().con.attr, 0x3E);
  con_text_background(5);  // the background keeps foreground and blinking
  con_text_color(0x80 | 2);
  con_text_background(1);
  EXPECT_EQ(pc::proc().con.attr, 0x92);
}

TEST_F(Console, WindowAndCursorPositioning) {
  con_window(15, 5, 65, 15);
  EXPECT_EQ(cursor_col(), 15);
  EXPECT_EQ(cursor_row(), 5);
  con_goto_xy(19, 6);
  EXPECT_EQ(cursor_col(), 33);
  EXPECT_EQ(cursor_row(), 10);
  con_goto_xy(52, 1);  // outside the window: nothing happens
  con_goto_xy(1, 12);
  con_goto_xy(0, 1);
  con_goto_xy(-1, 1);
  con_goto_xy(1, -5);
  con_goto_xy(INT_MIN, INT_MIN);
  EXPECT_EQ(con_where_x(), 19);
  EXPECT_EQ(con_where_y(), 6);
  con_goto_xy(51, 11);  // the far corner is inside
  EXPECT_EQ(cursor_col(), 65);
  EXPECT_EQ(cursor_row(), 15);
  con_goto_xy(19, 6);
  con_window(0, 1, 80, 25);   // invalid: ignored
  con_window(10, 10, 5, 12);  // left > right: ignored
  con_window(1, 1, 81, 25);
  EXPECT_EQ(pc::proc().con.win_left, 15);
  EXPECT_EQ(cursor_col(), 33);
}

TEST_F(Console, CursorShapes) {
  con_set_cursor(CON_CURSOR_HIDDEN);
  EXPECT_EQ(m.st()->cursor_visible, 0);
  con_set_cursor(CON_CURSOR_NORMAL);
  EXPECT_EQ(m.st()->cursor_visible, 1);
  EXPECT_EQ(m.st()->cursor_start, 6);
  con_set_cursor(CON_CURSOR_SOLID);
  EXPECT_EQ(m.st()->cursor_start, 0);
}

TEST_F(Console, FormattedWriteAndCodePage) {
  con_printf("%s=%03d%c", "n", 7, 175);
  EXPECT_EQ(text_at(1, 1, 6), "n=007\xAF");
  EXPECT_STREQ(pc::cp437_to_utf8(175), "»");
  EXPECT_STREQ(pc::cp437_to_utf8(219), "█");
  EXPECT_STREQ(pc::cp437_to_utf8(15), "☼");
  EXPECT_STREQ(pc::cp437_to_utf8(16), "►");
  EXPECT_STREQ(pc::cp437_to_utf8(0), " ");
  EXPECT_STREQ(pc::cp437_to_utf8(127), "⌂");
  for (int c = 1; c < 256; ++c) EXPECT_EQ(pc::unicode_to_cp437(pc::cp437_to_unicode(c)), c);
}

TEST_F(Console, TeletypeUsesTheWholeScreenAndKeepsAttributes) {
  con_window(10, 10, 20, 12);  // teletype ignores the window
  con_text_background(1);
  con_clear();
  pc::MachineState* st = m.st();
  st->cursor_col = 0;
  st->cursor_row = 23;
  con_teletype("\nPress", 6);
  EXPECT_EQ(text_at(1, 25, 5), "Press");
  EXPECT_EQ(attr_at(1, 25), 0x07);  // the cell keeps its attribute
  EXPECT_EQ(cursor_col(), 6);
  EXPECT_EQ(cursor_row(), 25);
  // Wrap at column 80, then scroll the whole screen; the new row takes the
  // attribute of the cell under the cursor, which after the wrap is column 1.
  st->video[(24 * 80 + 0) * 2 + 1] = 0x4F;
  st->cursor_col = 79;
  con_teletype("XY", 2);
  EXPECT_EQ(ch_at(80, 24), 'X');
  EXPECT_EQ(ch_at(1, 25), 'Y');
  EXPECT_EQ(attr_at(2, 25), 0x4F);
  EXPECT_EQ(text_at(1, 24, 5), "Press");
  con_teletype("\r\tab", 4);
  EXPECT_EQ(text_at(1, 25, 10), "        ab");
}

// The fast paths (one run of cells, vector stores) against the plain
// steps: the same writes from the same screen leave the same cells and
// cursor, wherever the cursor stands against the window.
TEST_F(Console, FastPathsLeaveTheCellsOfThePlainSteps) {
  struct Start {
    const char* name;
    int col0, row0;  // the BIOS cursor, 0-based (the window is columns 20..60, rows 10..18)
  };
  const Start starts[] = {{"inside", 21, 11},         {"last cell of a row", 59, 12}, {"one before it", 58, 12},
                          {"right of the window", 70, 13}, {"left of the window", 3, 14},  {"bottom right", 59, 17}};
  const char* texts[] = {"", "X", "Esc to Cancel", "41 % Complete", "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH",
                         "ab\rcd", "tab\there", "bell\a", "back\bspace", "line\nfeed", "\xB0\xDB\x01\x1F"};
  pc::MachineState* st = m.st();
  auto run = [&](const Start& s, const char* text, bool fast, int step) {
    for (int i = 0; i < 80 * 25; ++i) {
      st->video[i * 2] = uint8_t('a' + i % 26);
      st->video[i * 2 + 1] = uint8_t(i % 251);
    }
    pc::proc().fast_paths = fast;
    con_window(20, 10, 60, 18);
    con_text_color(14);
    con_text_background(1);
    st->cursor_col = uint8_t(s.col0);
    st->cursor_row = uint8_t(s.row0);
    if (step == 0) con_put_text(text);
    if (step == 1) con_clear_eol();
    if (step == 2) con_printf("%s", text);
    if (step == 3) con_put_char(text[0]);
    return std::string(reinterpret_cast<const char*>(st->video), 80 * 25 * 2) + char(st->cursor_col) + char(st->cursor_row);
  };
  for (const Start& s : starts)
    for (const char* text : texts)
      for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(std::string(s.name) + ", step " + std::to_string(step) + ", text \"" + text + "\"");
        std::string plain = run(s, text, false, step);
        EXPECT_EQ(run(s, text, true, step), plain);
      }
  pc::proc().fast_paths = true;
}

// A clear to the end of the row stores only the cells before those its
// process knows are blank; whatever wrote the row since, in this process or
// in another one on the machine, the whole rest of the row is blank after it.
TEST_F(Console, ClearToTheEndOfARowBlanksWhatAnyoneWroteSince) {
  const struct {
    const char* name;
    bool other_process;
    const char* text;  // written at column 3 after the remembered clear
  } cases[] = {
      {"this process, plain text", false, "written since, 21 chars"},
      {"this process, through the plain steps", false, "written\rsince"},
      {"another process, plain text", true, "written since, 21 chars"},
      {"another process, through the plain steps", true, "written\rsince"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    con_window(1, 1, 80, 25);
    con_text_background(1);
    con_text_color(14);
    con_goto_xy(2, 7);
    con_clear_eol();
    con_put_text("41 % Complete");  // the row is known blank after these 13 cells
    pc::Process* me = pc::g_proc;
    pc::Process other;
    if (c.other_process) {
      other.st = me->st;
      other.con = me->con;
      pc::g_proc = &other;
    }
    con_goto_xy(3, 7);
    con_put_text(c.text);
    pc::g_proc = me;
    con_goto_xy(2, 7);
    con_clear_eol();
    EXPECT_EQ(text_at(2, 7, 40), std::string(40, ' '));
    EXPECT_EQ(attr_at(30, 7), 0x1E);
  }
}

}  // namespace
