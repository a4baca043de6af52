// The text console over the machine's video memory: the C library's window
// and colours (per process) and the BIOS cursor (shared by the machine).
#include "platform/console.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/events/machine_events.h"

using namespace pc;

namespace {

uint8_t* cell(MachineState* st, int col0, int row0) { return &st->video[(row0 * SCREEN_COLS + col0) * 2]; }

// The shared BIOS cursor, kept on the screen: the state file is shared
// between processes and a position off the screen must not address a cell.
int cursor_col(const MachineState* st) { return std::min<int>(st->cursor_col, SCREEN_COLS - 1); }
int cursor_row(const MachineState* st) { return std::min<int>(st->cursor_row, SCREEN_ROWS - 1); }

void notify_output() { MachineEvent(EV_SCREEN).raise(); }

// Scrolls screen cells left..right, top..bottom (0-based, inclusive) up by
// one row; the new bottom row is blank in `attr`.
void scroll_up(MachineState* st, int left, int top, int right, int bottom, uint8_t attr) {
  int width = (right - left + 1) * 2;
  for (int r = top; r < bottom; ++r) std::memmove(cell(st, left, r), cell(st, left, r + 1), width);
  for (int c = left; c <= right; ++c) {
    uint8_t* p = cell(st, c, bottom);
    p[0] = ' ';
    p[1] = attr;
  }
}

void beep() { MachineEvent(EV_BEEP).raise(); }

// A character that is written as a glyph, not acted upon.
inline bool plain(unsigned char c) { return c >= 0x20 || (c != '\a' && c != '\b' && c != '\r' && c != '\n'); }

// Writes n characters at the cursor in the window's colours. Cursor and
// window are kept in locals for the run: a store into video memory is a byte
// store, which the compiler must assume changes any other field.
void put_chars(const unsigned char* text, size_t n) {
  Process& p = proc();
  MachineState* st = p.st;
  const ConsoleContext w = p.con;
  const int left = w.win_left - 1, right = w.win_right - 1, top = w.win_top - 1, bottom = w.win_bottom - 1;
  const uint8_t attr = w.attr;
  uint8_t* video = st->video;
  int col = cursor_col(st), row = cursor_row(st);
  size_t i = 0;
  while (i < n) {
    // A run of plain characters on the current row: whole cells stored one
    // after the other, the common case by far.
    if (plain(text[i])) {
      uint8_t* c = video + (row * SCREEN_COLS + col) * 2;
      int room = right - col + 1;
      int k = 0;
      while (k < room && i < n && plain(text[i])) {
        c[0] = text[i];
        c[1] = attr;
        c += 2;
        ++k;
        ++i;
      }
      col += k;
      if (col > right) {
        col = left;
        if (++row > bottom) {
          scroll_up(st, left, top, right, bottom, attr);
          row = bottom;
        }
      }
      continue;
    }
    switch (text[i++]) {
      case '\a':
        beep();
        break;
      case '\b':
        if (col > left) --col;
        break;
      case '\r':
        col = left;
        break;
      default:  // '\n'
        if (++row > bottom) {
          scroll_up(st, left, top, right, bottom, attr);
          row = bottom;
        }
    }
  }
  st->cursor_col = (uint8_t)col;
  st->cursor_row = (uint8_t)row;
}

}  // namespace

void con_window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > SCREEN_COLS || bottom > SCREEN_ROWS || left > right || top > bottom) return;
  ConsoleContext& w = proc().con;
  w.win_left = left;
  w.win_top = top;
  w.win_right = right;
  w.win_bottom = bottom;
  con_goto_xy(1, 1);
}

void con_text_color(int color) {
  uint8_t& a = proc().con.attr;
  a = uint8_t((a & 0x70) | (color & 0x8F));
}

void con_text_background(int color) {
  uint8_t& a = proc().con.attr;
  a = uint8_t((a & 0x8F) | ((color & 7) << 4));
}

void con_clear(void) {
  Process& p = proc();
  ConsoleContext& w = p.con;
  for (int r = w.win_top - 1; r < w.win_bottom; ++r)
    for (int c = w.win_left - 1; c < w.win_right; ++c) {
      uint8_t* x = cell(p.st, c, r);
      x[0] = ' ';
      x[1] = w.attr;
    }
  con_goto_xy(1, 1);
  notify_output();
}

void con_clear_eol(void) {
  Process& p = proc();
  MachineState* st = p.st;
  int col = cursor_col(st), row = cursor_row(st);
  int n = p.con.win_right - col;
  if (n <= 0) return;
  // Whole cells at a time: this runs for every byte a program like the
  // print module sends. A cell is character then attribute in memory.
  static_assert(std::endian::native == std::endian::little);
  uint16_t blanks[SCREEN_COLS];
  std::fill_n(blanks, n, uint16_t(' ' | p.con.attr << 8));
  std::memcpy(cell(st, col, row), blanks, size_t(n) * 2);
  notify_output();
}

void con_goto_xy(int x, int y) {
  Process& p = proc();
  ConsoleContext& w = p.con;
  if (x < 1 || y < 1 || x > w.win_right - w.win_left + 1 || y > w.win_bottom - w.win_top + 1) return;
  p.st->cursor_col = uint8_t(w.win_left - 1 + x - 1);
  p.st->cursor_row = uint8_t(w.win_top - 1 + y - 1);
}

int con_where_x(void) {
  Process& p = proc();
  return p.st->cursor_col - (p.con.win_left - 1) + 1;
}

int con_where_y(void) {
  Process& p = proc();
  return p.st->cursor_row - (p.con.win_top - 1) + 1;
}

void con_set_cursor(int type) {
  MachineState* st = proc().st;
  switch (type) {
    case CON_CURSOR_HIDDEN:
      st->cursor_visible = 0;
      break;
    case CON_CURSOR_SOLID:
      st->cursor_visible = 1;
      st->cursor_start = 0;
      st->cursor_end = 7;
      break;
    default:
      st->cursor_visible = 1;
      st->cursor_start = 6;
      st->cursor_end = 7;
  }
  MachineEvent(EV_CURSOR).boolean("visible", st->cursor_visible).raise();
  notify_output();
}

void con_put_char(int ch) {
  unsigned char c = (unsigned char)ch;
  put_chars(&c, 1);
  notify_output();
}

void con_put_text(const char* s) {
  put_chars((const unsigned char*)s, std::strlen(s));
  notify_output();
}

int con_printf(const char* fmt, ...) {
  char small[512];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return n;
  if ((size_t)n < sizeof small) {
    put_chars((const unsigned char*)small, (size_t)n);
    notify_output();
    return n;
  }
  std::vector<char> big(size_t(n) + 1);
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  con_put_text(big.data());
  return n;
}

void con_teletype(const char* text, unsigned length) {
  MachineState* st = proc().st;
  for (unsigned i = 0; i < length; ++i) {
    unsigned char ch = (unsigned char)text[i];
    int col = cursor_col(st), row = cursor_row(st);
    switch (ch) {
      case '\a':
        beep();
        break;
      case '\b':
        if (col > 0) --col;
        break;
      case '\r':
        col = 0;
        break;
      case '\n':
        ++row;
        break;
      case '\t':
        // The console device expands a tab with blanks to the next multiple of 8.
        do {
          cell(st, col, row)[0] = ' ';
          if (++col >= SCREEN_COLS) {
            col = 0;
            ++row;
            break;
          }
        } while (col % 8);
        break;
      default:
        cell(st, col, row)[0] = ch;  // the cell keeps its attribute
        if (++col >= SCREEN_COLS) {
          col = 0;
          ++row;
        }
    }
    if (row >= SCREEN_ROWS) {
      row = SCREEN_ROWS - 1;
      uint8_t attr = cell(st, col, row)[1];
      scroll_up(st, 0, 0, SCREEN_COLS - 1, SCREEN_ROWS - 1, attr);
    }
    st->cursor_col = (uint8_t)col;
    st->cursor_row = (uint8_t)row;
  }
  notify_output();
}
