// The console's rules: windows, wrap, scroll, CR/LF, clearing, colours,
// cursor, and the teletype device behind standard output.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/video/cp437.h"
#include "tests/unit/test_machine.h"

namespace {

// Video memory as a reader outside the console sees it: a clear the console
// has taken and not stored yet is stored first.
const uint8_t* video() {
  pc::video_settle();
  return pc::proc().st->video;
}
uint8_t ch_at(int col, int row) { return video()[((row - 1) * 80 + col - 1) * 2]; }
uint8_t attr_at(int col, int row) { return video()[((row - 1) * 80 + col - 1) * 2 + 1]; }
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
    return std::string(reinterpret_cast<const char*>(video()), 80 * 25 * 2) + char(st->cursor_col) + char(st->cursor_row);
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

// A clear to the end of the row is taken and stored when something reads or
// writes the screen next; a short text written after it at its place is
// remembered with it, and the same two again store nothing. Whatever comes
// between them and in what order, the cells and the cursor are those of the
// plain steps, round after round.
TEST_F(Console, TakenClearsAndRememberedTextsLeaveTheCellsOfThePlainSteps) {
  // A text right before the end of a page, the next page not readable.
  const long page = sysconf(_SC_PAGESIZE);
  char* pages = static_cast<char*>(mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + page, size_t(page), PROT_NONE), 0);
  char* at_page_end = pages + page - 6;
  std::memcpy(at_page_end, "a 7 %", 6);

  auto line = [](int y, const char* text) {
    con_goto_xy(2, y);
    con_clear_eol();
    con_put_text(text);
  };
  const struct {
    const char* name;
    std::function<void(int round)> round;
  } cases[] = {
      {"a progress line and an Esc line, the number changing in round 3",
       [&](int r) {
         line(7, r < 3 ? "41 % Complete" : "42 % Complete");
         line(8, "Esc to Cancel");
       }},
      {"a shorter text after a longer one", [&](int r) { line(7, r % 2 ? "100 % Complete" : "9 % Complete"); }},
      {"a text of 16 characters or more", [&](int) { line(7, "0123456789abcdefgh"); }},
      {"a text with a carriage return", [&](int) { line(7, "ab\rcd"); }},
      {"an empty text", [&](int) { line(7, ""); }},
      {"a text at the end of a page", [&](int) { line(7, at_page_end); }},
      {"the text further along the row in round 2, elsewhere in round 4",
       [&](int r) {
         con_goto_xy(2, 7);
         con_clear_eol();
         if (r == 2) con_goto_xy(4, 7);
         if (r == 4) con_goto_xy(5, 4);
         con_put_text("41 % Complete");
       }},
      {"other colours between the clear and the text, from round 3 on",
       [&](int r) {
         con_text_color(14);
         con_goto_xy(2, 7);
         con_clear_eol();
         con_text_color(r < 3 ? 4 : 2);
         con_put_text("41 % Complete");
       }},
      {"a narrower window between the clear and the text, in round 3",
       [&](int r) {
         con_window(20, 10, 60, 18);
         con_goto_xy(2, 7);
         con_clear_eol();
         if (r == 3) con_window(20, 10, 30, 18);  // the same column, the text no longer fits
         con_goto_xy(2, 7);
         con_put_text("41 % Complete");
       }},
      {"a character, a format, the teletype after the clear",
       [&](int r) {
         line(7, "41 % Complete");
         con_goto_xy(2, 7);
         con_clear_eol();
         if (r == 1) con_put_char('x');
         if (r == 2) con_printf("%d %%", 41);
         if (r == 3) con_teletype("tt", 2);
       }},
      {"two clears, then a text",
       [&](int) {
         con_goto_xy(2, 7);
         con_clear_eol();
         con_goto_xy(2, 8);
         con_clear_eol();
         con_put_text("x");
       }},
      {"a row written by a short text after round 1, by the plain steps after round 3",
       [&](int r) {
         line(7, "41 % Complete");
         line(8, "Esc to Cancel");
         con_goto_xy(3, 8);
         if (r == 1) con_put_text("z");
         if (r == 3) con_put_text("z\rz");
       }},
      {"a row written by another process after round 1",
       [&](int r) {
         line(7, "41 % Complete");
         line(8, "Esc to Cancel");
         if (r != 1) return;
         pc::Process* me = pc::g_proc;
         pc::Process other;
         other.st = me->st;
         other.con = me->con;
         pc::g_proc = &other;
         con_goto_xy(3, 8);
         con_put_text("other");
         pc::g_proc = me;
       }},
  };
  pc::MachineState* st = m.st();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> screens[2];
    for (bool fast : {false, true}) {
      for (int i = 0; i < 80 * 25; ++i) {
        st->video[i * 2] = uint8_t('a' + i % 26);
        st->video[i * 2 + 1] = uint8_t(i % 251);
      }
      ++st->video_writes;  // written behind the console's back: what it knew is stale
      pc::proc().fast_paths = fast;
      con_window(20, 10, 60, 18);
      con_text_color(14);
      con_text_background(1);
      for (int r = 1; r <= 5; ++r) {
        c.round(r);
        screens[fast].push_back(std::string(reinterpret_cast<const char*>(video()), 80 * 25 * 2) + char(st->cursor_col) +
                                char(st->cursor_row));
      }
    }
    for (size_t r = 0; r < screens[0].size(); ++r) EXPECT_EQ(screens[1][r], screens[0][r]) << "round " << r + 1;
  }
  pc::proc().fast_paths = true;
  munmap(pages, size_t(page) * 2);
}

// Whoever reads the screen after a clear was taken finds it stored: a
// subscriber to any event, the next run on the machine, the text mode's reset.
TEST_F(Console, ATakenClearIsStoredBeforeTheScreenIsRead) {
  struct Copier : pc::EventSubscriber {
    std::string row;
    void on_event(const pc::MachineEvent&) override {
      for (int c = 19; c < 29; ++c) row += char(pc::proc().st->video[(6 * 80 + c) * 2]);
    }
  };
  auto take_clear = [] {
    con_window(1, 1, 80, 25);
    con_goto_xy(1, 7);
    con_put_text("0123456789012345678901234567890123456789");
    con_goto_xy(20, 7);
    con_clear_eol();
  };
  auto row_as_stored = [&] { return std::string(reinterpret_cast<const char*>(m.st()->video) + (6 * 80 + 19) * 2, 20); };

  take_clear();
  Copier copier;
  copier.wanted = uint64_t(1) << pc::EV_BEEP;
  pc::event_subscribe(&copier);
  pc::MachineEvent(pc::EV_BEEP).raise();
  pc::event_unsubscribe(&copier);
  EXPECT_EQ(copier.row, std::string(10, ' ')) << "an event";

  take_clear();
  con_text_background(2);  // the clear is in the colours it was taken in
  std::string dir = m.dir(), err;
  pc::machine_detach();
  ASSERT_TRUE(pc::machine_attach(dir, err)) << err;
  EXPECT_EQ(row_as_stored(), std::string(" \x07 \x07 \x07 \x07 \x07 \x07 \x07 \x07 \x07 \x07", 20)) << "the next run";

  con_text_background(4);
  take_clear();
  pc::machine_text_mode(m.st());
  pc::video_settle();
  EXPECT_EQ(row_as_stored(), std::string(" \x07 \x07 \x07 \x07 \x07 \x07 \x07 \x07 \x07 \x07", 20)) << "the text mode";
}

// A frontend draws at the screen event. A progress line (a clear to the end
// of the row, then its text) is drawn with its text every time, never blank
// as it was between the two, and every text still raises the event.
TEST_F(Console, AFrontendIsToldOfAProgressLineAfterItsText) {
  struct Drawer : pc::EventSubscriber {
    std::vector<std::string> rows;
    void on_event(const pc::MachineEvent&) override {
      std::string row;
      for (int c = 20; c < 33; ++c) row += char(pc::proc().st->video[(15 * 80 + c) * 2]);
      rows.push_back(row);
    }
  } drawer;
  drawer.wanted = uint64_t(1) << pc::EV_SCREEN;
  pc::event_subscribe(&drawer);
  con_window(20, 10, 60, 18);
  const char* texts[] = {"0 % Complete ", "0 % Complete ", "1 % Complete ", "1 % Complete "};
  for (const char* text : texts) {
    con_goto_xy(2, 7);
    con_clear_eol();
    con_put_text(text);
  }
  pc::event_unsubscribe(&drawer);
  EXPECT_EQ(drawer.rows, std::vector<std::string>(texts, texts + 4));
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
