// The text console over the machine's video memory: the C library's window
// and colours (per process) and the BIOS cursor (shared by the machine).
#include "platform/console.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/machine/machine.h"
#include "platform/events/machine_events.h"

using namespace pc;

namespace {

uint8_t* cell(MachineState* st, int col0, int row0) { return &st->video[(row0 * SCREEN_COLS + col0) * 2]; }

// The shared BIOS cursor, kept on the screen: the state file is shared
// between processes and a position off the screen must not address a cell.
int cursor_col(const MachineState* st) { return std::min<int>(st->cursor_col, SCREEN_COLS - 1); }
int cursor_row(const MachineState* st) { return std::min<int>(st->cursor_row, SCREEN_ROWS - 1); }

// A frontend redraws on it; most headless runs have nobody who wants it,
// and the test is made inline before an event is built.
[[gnu::noinline]] void raise_screen() { MachineEvent(EV_SCREEN).raise(); }
inline void notify_output() {
  if (g_proc && g_proc->fast_paths && !proc_event_wanted(EV_SCREEN)) return;
  raise_screen();
}

// A write that keeps no account of the rows: what any process remembered
// of them is stale from here on.
inline void video_written(MachineState* st) { ++st->video_writes; }

// Whether this process's memory of the rows still holds: nobody has
// written video memory since its own last write.
inline bool rows_known(const Process& p) { return p.blank_rows.writes == p.st->video_writes; }

// A write that keeps account of what it changes: the memory of this
// process stays good (emptied first when it had gone stale), every other
// process's goes stale.
inline BlankRows& rows_after_own_write(Process& p) {
  BlankRows& b = p.blank_rows;
  if (!rows_known(p)) [[unlikely]] {
    std::memset(b.to, 0, sizeof b.to);
    b.forget_texts();
  }
  b.writes = ++p.st->video_writes;
  return b;
}

// Cells up to `end` on a row are written: the blanks known on it start after them.
inline void row_written_up_to(BlankRows& b, int row, int end) {
  b.text_clear[row] = ~0u;
  if (end > b.from[row]) {
    b.from[row] = uint8_t(end);
    if (end >= b.to[row]) b.to[row] = 0;
  }
}

// Stores k plain characters as cells in `attr`, eight cells per vector
// store (the last eight overlapping the ones before). The text is never
// video memory: programs have no pointer into it.
void store_run(uint8_t* c, const unsigned char* text, int k, uint8_t attr) {
#ifdef __SSE2__
  if (k >= 8) {
    // The attribute is spread in a register: a byte stored to the stack and
    // read back as a vector would stall the store forwarding on every call.
    const __m128i attrs = _mm_shuffle_epi32(_mm_cvtsi32_si128(int(attr * 0x01010101u)), 0);
    auto eight = [&](int j) {
      __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + j));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 2 * j), _mm_unpacklo_epi8(chars, attrs));
    };
    for (int j = 0; j + 8 <= k; j += 8) eight(j);
    if (k % 8) eight(k - 8);
    return;
  }
#endif
  for (int j = 0; j < k; ++j) {
    c[2 * j] = text[j];
    c[2 * j + 1] = attr;
  }
}

// Blanks n cells in `attr`, eight cells per vector store.
void store_blanks(uint8_t* c, int n, uint8_t attr) {
  static_assert(std::endian::native == std::endian::little);  // a cell is character then attribute
  const uint16_t blank = uint16_t(' ' | attr << 8);
#ifdef __SSE2__
  if (n >= 8) {
    const __m128i blanks = _mm_set1_epi16(short(blank));
    if (n <= 16) {  // a short stretch, as before a progress text: two stores
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c), blanks);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 2 * (n - 8)), blanks);
      return;
    }
    for (int j = 0; j + 8 <= n; j += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 2 * j), blanks);
    if (n % 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 2 * (n - 8)), blanks);
    return;
  }
#endif
  for (int j = 0; j < n; ++j) std::memcpy(c + 2 * j, &blank, 2);
}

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

// Whether none of the n bytes is a bell, backspace, line feed or carriage
// return: eight bytes per vector compare where there are eight.
bool all_plain(const unsigned char* text, size_t n) {
#ifdef __SSE2__
  if (n >= 8) {
    auto eight = [&](size_t j) {
      __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + j));
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('\a')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\b'))),
                                 _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\n'))));
      return (_mm_movemask_epi8(hit) & 0xFF) == 0;
    };
    for (size_t j = 0; j + 8 <= n; j += 8)
      if (!eight(j)) return false;
    return n % 8 == 0 || eight(n - 8);
  }
#endif
  for (size_t k = 0; k < n; ++k)
    if (!plain(text[k])) return false;
  return true;
}

// The fast path of put_chars for plain text that ends before the window's
// right edge, as a progress line does: one run of cells and the cursor
// after it. False (nothing done) for anything else. Kept apart from
// put_chars so that the common case pays for no more than it uses.
bool put_plain_run(Process& p, const unsigned char* text, size_t n) {
  MachineState* st = p.st;
  const int col = cursor_col(st), row = cursor_row(st);
  // (A cursor right of the window wraps first: the plain steps do that.)
  if (!p.fast_paths || (long long)n >= p.con.win_right - col) return false;
  if (!all_plain(text, n)) return false;
  store_run(st->video + (row * SCREEN_COLS + col) * 2, text, int(n), p.con.attr);
  row_written_up_to(rows_after_own_write(p), row, col + int(n));
  st->cursor_col = uint8_t(col + int(n));
  st->cursor_row = uint8_t(row);
  return true;
}

// con_put_text's fast path for a text of fewer than 16 characters, plain,
// ending before the window's right edge (a progress line): its length and
// the test for control characters come from one 16-byte load. False
// (nothing done) for anything else. The load may read past the text's end,
// never past its page (the way the C library's strlen reads; a text at a
// page's end is copied first): so it is not instrumented as an access to
// the text alone.
#ifdef __SSE2__
[[gnu::no_sanitize_address, gnu::always_inline]] inline bool put_short_loaded(Process& p, const char* s, __m128i v) {
  const unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  if (!ends) return false;  // 16 characters or more
  const int n = std::countr_zero(ends);
  const __m128i controls = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\a')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\b'))),
                                        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
  if (unsigned(_mm_movemask_epi8(controls)) & (ends - 1)) return false;
  MachineState* st = p.st;
  const int col = cursor_col(st), row = cursor_row(st);
  if (n >= p.con.win_right - col) return false;
  const __m128i attrs = _mm_set1_epi8(char(p.con.attr));
  uint8_t* c = st->video + (row * SCREEN_COLS + col) * 2;
  // A text at the place of the clear taken just before: the two are
  // remembered, for put_known_text to find them again.
  const PendingClear k = p.pending_clear;
  const bool after_clear = k.row == row && k.col == col;
  if (k.row >= 0) video_settle_pending(p);
  // Everything is read before video memory is stored to: a byte store
  // there would make the compiler read each field again.
  BlankRows& b = rows_after_own_write(p);
  row_written_up_to(b, row, col + n);
  if (after_clear) {
    std::memcpy(&b.text_clear[row], &k, 4);
    b.text_at[row] = uint16_t(col | row << 8);
    b.text_after[row] = uint16_t((col + n) | row << 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b.text[row]), v);
  }
  st->cursor_col = uint8_t(col + n);
  st->cursor_row = uint8_t(row);
  if (n >= 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), _mm_unpacklo_epi8(v, attrs));
    // The last eight, overlapping the first eight.
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + n - 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 2 * (n - 8)), _mm_unpacklo_epi8(last, attrs));
  } else {
    alignas(16) uint8_t cells[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(cells), _mm_unpacklo_epi8(v, attrs));
    std::memcpy(c, cells, size_t(n) * 2);
  }
  return true;
}

// con_put_text's fastest path: the clear taken just before and this text
// are the ones last remembered for the cursor's row, and the process knows
// nobody wrote video memory since; then the row holds already what they
// leave, and only the cursor moves. False (nothing done) for anything else.
[[gnu::no_sanitize_address]] inline bool put_known_text(Process& p, const char* s) {
  MachineState* st = p.st;
  const BlankRows& b = p.blank_rows;
  const int row = cursor_row(st);
  static_assert(sizeof(PendingClear) == 4);
  uint32_t clear;
  std::memcpy(&clear, &p.pending_clear, 4);
  uint16_t at;
  static_assert(offsetof(MachineState, cursor_row) == offsetof(MachineState, cursor_col) + 1);
  std::memcpy(&at, &st->cursor_col, 2);
  if (clear != b.text_clear[row] || at != b.text_at[row] || !rows_known(p)) return false;
  if ((reinterpret_cast<uintptr_t>(s) & 4095) > 4096 - 16) return false;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  const unsigned same =
      unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.text[row])))));
  const unsigned upto = ends ^ (ends - 1);  // up to the first zero (all bits when there is none: no match)
  if ((same & upto) != upto) return false;
  std::memcpy(&st->cursor_col, &b.text_after[row], 2);
  p.pending_clear.row = -1;
  return true;
}

// A text whose 16-byte load would cross into the next page (which may not
// be mapped) is copied first, up to its 16th character.
[[gnu::noinline]] bool put_short_text_at_page_end(Process& p, const char* s) {
  const size_t n = strnlen(s, 16);
  if (n == 16) return false;
  alignas(16) char copy[16] = {};
  std::memcpy(copy, s, n);
  return put_short_loaded(p, copy, _mm_load_si128(reinterpret_cast<const __m128i*>(copy)));
}

[[gnu::no_sanitize_address]] bool put_short_text(Process& p, const char* s) {
  if (!p.fast_paths) return false;
  if ((reinterpret_cast<uintptr_t>(s) & 4095) > 4096 - 16) [[unlikely]] return put_short_text_at_page_end(p, s);
  return put_short_loaded(p, s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
}
#else
bool put_known_text(Process&, const char*) { return false; }
bool put_short_text(Process&, const char*) { return false; }
#endif

void put_chars_slow(const unsigned char* text, size_t n);

// Writes n characters at the cursor in the window's colours.
inline void put_chars(const unsigned char* text, size_t n) {
  video_settle();
  if (!put_plain_run(proc(), text, n)) put_chars_slow(text, n);
}

// The plain steps of put_chars. Cursor and
// window are kept in locals for the run: a store into video memory is a byte
// store, which the compiler must assume changes any other field.
// Out of line: its fast path is taken before it is called.
[[gnu::noinline]] void put_chars_slow(const unsigned char* text, size_t n) {
  Process& p = proc();
  MachineState* st = p.st;
  const ConsoleContext w = p.con;
  const int left = w.win_left - 1, right = w.win_right - 1, top = w.win_top - 1, bottom = w.win_bottom - 1;
  const uint8_t attr = w.attr;
  uint8_t* video = st->video;
  int col = cursor_col(st), row = cursor_row(st);
  const bool fast = p.fast_paths;
  size_t i = 0;
  while (i < n) {
    // A run of plain characters on the current row: whole cells stored one
    // after the other, the common case by far.
    if (plain(text[i])) {
      uint8_t* c = video + (row * SCREEN_COLS + col) * 2;
      int room = right - col + 1;
      int k = 0;
      if (fast) {
        const size_t left_in_text = n - i;
        // No room (a cursor right of the window): nothing is stored, the cursor wraps.
        const int limit = room <= 0 ? 0 : left_in_text < size_t(room) ? int(left_in_text) : room;
        while (k < limit && plain(text[i + k])) ++k;
        store_run(c, text + i, k, attr);
        i += size_t(k);
      }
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
  video_written(st);
}

}  // namespace

void con_window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > SCREEN_COLS || bottom > SCREEN_ROWS || left > right || top > bottom) return;
  video_settle();  // a clear taken is of the window and colours it was taken in
  ConsoleContext& w = proc().con;
  w.win_left = left;
  w.win_top = top;
  w.win_right = right;
  w.win_bottom = bottom;
  con_goto_xy(1, 1);
}

void con_text_color(int color) {
  video_settle();
  uint8_t& a = proc().con.attr;
  a = uint8_t((a & 0x70) | (color & 0x8F));
}

void con_text_background(int color) {
  video_settle();
  uint8_t& a = proc().con.attr;
  a = uint8_t((a & 0x8F) | ((color & 7) << 4));
}

void con_clear(void) {
  Process& p = proc();
  video_settle();
  ConsoleContext& w = p.con;
  for (int r = w.win_top - 1; r < w.win_bottom; ++r)
    for (int c = w.win_left - 1; c < w.win_right; ++c) {
      uint8_t* x = cell(p.st, c, r);
      x[0] = ' ';
      x[1] = w.attr;
    }
  video_written(p.st);
  con_goto_xy(1, 1);
  notify_output();
}

namespace {

// The plain steps of con_clear_eol, out of line: their buffer on the stack
// would cost the fast path a frame.
[[gnu::noinline]] void clear_eol_plain(Process& p, int col, int row, int n) {
  static_assert(std::endian::native == std::endian::little);
  uint16_t blanks[SCREEN_COLS];
  std::fill_n(blanks, n, uint16_t(' ' | p.con.attr << 8));
  std::memcpy(cell(p.st, col, row), blanks, size_t(n) * 2);
  video_written(p.st);
  notify_output();
}

// Stores a clear from (col, row) to column `end` in `attr` (a taken clear
// when it is settled). The row's cells from some column on are most often
// blank already (a progress line before a shorter text): only the cells
// before those are stored, whole cells at a time.
void clear_known(Process& p, int col, int row, int end, uint8_t attr) {
  BlankRows& b = p.blank_rows;
  b.text_clear[row] = ~0u;
  int stop = end;
  if (rows_known(p) && b.attr[row] == attr && b.to[row] >= end) stop = std::clamp<int>(b.from[row], col, end);
  rows_after_own_write(p);
  b.from[row] = uint8_t(col);
  b.to[row] = uint8_t(end);
  b.attr[row] = attr;
  store_blanks(cell(p.st, col, row), stop - col, attr);
}

}  // namespace

[[gnu::noinline]] void pc::video_settle_pending(Process& p) {
  const PendingClear k = p.pending_clear;
  p.pending_clear.row = -1;
  clear_known(p, k.col, k.row, k.end, k.attr);
}

namespace {

// Takes a clear from the cursor at (col, row) to the window's right edge in
// the current colours, to be stored when it is read. Stored as one word:
// put_known_text reads it so, and four byte stores would not forward to
// that load.
inline void take_clear(Process& p, int col, int row) {
  const uint32_t clear = uint32_t(row) | uint32_t(col) << 8 | uint32_t(p.con.win_right) << 16 | uint32_t(p.con.attr) << 24;
  static_assert(sizeof(PendingClear) == 4 && offsetof(PendingClear, attr) == 3);
  std::memcpy(static_cast<void*>(&p.pending_clear), &clear, 4);
}

// The steps of con_clear_eol other than taking the clear, out of line.
[[gnu::noinline]] void clear_eol_steps(Process& p, int col, int row) {
  video_settle();
  if (!p.fast_paths) return clear_eol_plain(p, col, row, p.con.win_right - col);
  take_clear(p, col, row);
}

}  // namespace

void con_clear_eol(void) {
  Process& p = proc();
  MachineState* st = p.st;
  const int col = cursor_col(st), row = cursor_row(st);
  if (p.con.win_right - col <= 0) return;
  // With the fast paths the clear is taken and stored when the next write
  // or reader comes: the text written next most often finds the row as the
  // clear and it would leave it. A frontend draws after that text, not
  // between the two (it draws at events, and a taken clear raises none).
  if (p.fast_paths && p.pending_clear.row < 0) {
    take_clear(p, col, row);
    return;
  }
  clear_eol_steps(p, col, row);
}

void con_goto_xy(int x, int y) {
  Process& p = proc();
  ConsoleContext& w = p.con;
  // Inside the window: 1..width and 1..height (one unsigned compare each).
  if (unsigned(x) - 1u > unsigned(w.win_right - w.win_left) || unsigned(y) - 1u > unsigned(w.win_bottom - w.win_top)) return;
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

namespace {

[[gnu::noinline]] void put_text_steps(const char* s) {
  put_chars((const unsigned char*)s, std::strlen(s));
  notify_output();
}

}  // namespace

namespace {

// con_put_text after its fastest path, out of line: the registers it needs
// would cost that path a frame.
[[gnu::noinline]] void put_text_stored(Process& p, const char* s) {
  if (!put_short_text(p, s)) return put_text_steps(s);
  if (p.events_wanted >> EV_SCREEN & 1) raise_screen();
}

}  // namespace

void con_put_text(const char* s) {
  Process& p = proc();
  if (put_known_text(p, s)) [[likely]] {
    if (p.events_wanted >> EV_SCREEN & 1) raise_screen();  // a frontend draws at the text as before
    return;
  }
  put_text_stored(p, s);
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
  video_settle();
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
  video_written(st);
  notify_output();
}
