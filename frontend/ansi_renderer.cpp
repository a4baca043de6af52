// The difference between two frames as ANSI terminal output.
#include "frontend/ansi_renderer.h"

#include <cstring>

#include "platform/video/cp437.h"

namespace pc {
namespace {

// Swaps bits 0 and 2, as the PC keeps blue in bit 0 and ANSI keeps red there: 3 (cyan) becomes 6,
// while 5 stays 5.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_num(std::string& out, int n) { out += std::to_string(n); }

// Bit 3 selects the bright range: attribute 0x1E has foreground 14, giving 90 + 3 = 93.
std::string fg_param(int attr) {
  int fg = attr & 15;
  return std::to_string((fg & 8 ? 90 : 30) + kAnsi[fg & 7]);
}

// Uses three bits only, because bit 7 is treated as blink: 0x1E gives 44.
std::string bg_param(int attr) { return std::to_string(40 + kAnsi[(attr >> 4) & 7]); }

// Relative moves: Cursor Forward / Back by n (none for 0).
std::string forward(int n) {
  if (n <= 0) return "";
  return n == 1 ? "\x1b[C" : "\x1b[" + std::to_string(n) + "C";
}

std::string back(int n) {
  if (n <= 0) return "";
  // Up to four backspaces are no longer than the four bytes of the escape sequence.
  if (n <= 4) return std::string(size_t(n), '\b');
  return "\x1b[" + std::to_string(n) + "D";
}

// Cursor Position, with the parameters that are 1 left out.
std::string position(int col, int row) {
  std::string s = "\x1b[";
  if (row > 0) append_num(s, row + 1);
  // The separator is needed only before a column: (0, 0) gives ESC[H and column 4 of row 0 gives
  // ESC[;5H.
  if (col > 0) {
    s += ';';
    append_num(s, col + 1);
  }
  return s + "H";
}

// The shortest way from the terminal's cursor to (col, row). Down moves use
// LF, which keeps the column (output processing is off).
std::string move(const TermShadow& sh, int col, int row) {
  int from_col = sh.cursor_col, from_row = sh.cursor_row;
  if (from_col == col && from_row == row) return "";
  // The absolute move works even from an unknown cursor, so it is the fallback that shorter
  // relative moves must beat. From column 10, row 3 to column 0, row 4, CR LF takes two bytes
  // against four for ESC[5H.
  std::string best = position(col, row);
  auto consider = [&](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (from_row >= 0 && row >= from_row && row - from_row <= 4) {
    std::string down(size_t(row - from_row), '\n');
    consider("\r" + down + forward(col));
    // With the column unknown, only the route through CR is usable.
    if (from_col >= 0) consider(down + (col >= from_col ? forward(col - from_col) : back(from_col - col)));
  }
  return best;
}

size_t glyph_length(uint8_t ch) { return std::strlen(cp437_to_utf8(ch)); }

// Appends output and updates the shadow together, so each later cost estimate starts from the
// terminal's real state.
class Painter {
 public:
  Painter(TermShadow& sh, std::string& out, const RenderOptions& opt) : sh_(sh), out_(out), opt_(opt) {}

  void cell(const uint8_t* video, int col, int row) {
    int i = (row * SCREEN_COLS + col) * 2;
    uint8_t ch = video[i], attr = video[i + 1];
    out_ += sgr_change(sh_.sgr, attr, opt_);
    out_ += cp437_to_utf8(ch);
    sh_.sgr = attr;
    sh_.video[i] = ch;
    sh_.video[i + 1] = attr;
    // At the right edge (autowrap off) terminals differ on where the cursor
    // stays; the column is taken as unknown there.
    sh_.cursor_col = int16_t(col + 1 < SCREEN_COLS ? col + 1 : -1);
    sh_.cursor_row = int16_t(row);
  }

  // Moves to (col, row) on `row`: by rewriting the unchanged cells between
  // when that is shorter than a cursor move.
  void go(const uint8_t* video, int col, int row) {
    std::string jump = move(sh_, col, row);
    if (jump.empty()) return;
    if (sh_.cursor_row == row && sh_.cursor_col >= 0 && sh_.cursor_col < col && col - sh_.cursor_col <= 8) {
      int target_attr = video[(row * SCREEN_COLS + col) * 2 + 1];
      size_t rewrite = 0;
      int sgr = sh_.sgr;
      // A dry run that adds up the bytes without emitting any, following the colour from cell to
      // cell.
      for (int c = sh_.cursor_col; c < col; ++c) {
        int attr = video[(row * SCREEN_COLS + c) * 2 + 1];
        rewrite += sgr_change(sgr, attr, opt_).size() + glyph_length(video[(row * SCREEN_COLS + c) * 2]);
        sgr = attr;
      }
      // The colour change for the target cell is counted on both sides, since the colour left by
      // the rewritten cells may make it cheaper or dearer.
      rewrite += sgr_change(sgr, target_attr, opt_).size();
      if (rewrite <= jump.size() + sgr_change(sh_.sgr, target_attr, opt_).size()) {
        for (int c = sh_.cursor_col; c < col; ++c) cell(video, c, row);
        return;
      }
    }
    out_ += jump;
    sh_.cursor_col = int16_t(col);
    sh_.cursor_row = int16_t(row);
  }

 private:
  TermShadow& sh_;
  std::string& out_;
  const RenderOptions& opt_;
};

}  // namespace

int ansi_colour(int pc_colour) { return kAnsi[pc_colour & 7]; }

void shadow_reset(TermShadow& s) {
  s.valid = 0;
  std::memset(s.video, 0, sizeof s.video);
  s.cursor_col = s.cursor_row = -1;
  s.cursor_visible = -1;
  s.sgr = -1;
}

// Builds a full reset and a step with only the changed parts, and returns the shorter. From 0x07
// to 0x0F the step is ESC[97m. An unknown start allows only the reset.
std::string sgr_change(int from, int to, const RenderOptions& opt) {
  if (from == to) return "";
  bool blink = to & 0x80;
  std::string reset = "\x1b[0;" + fg_param(to) + ";" + bg_param(to) + (blink ? ";5m" : "m");
  if (from < 0) return reset;
  std::string parts;
  auto add = [&](const std::string& p) {
    if (!parts.empty()) parts += ';';
    parts += p;
  };
  if ((from & 15) != (to & 15)) {
    if (opt.bright_sets_bold && (from & 8) && !(to & 8)) add("22");
    add(fg_param(to));
  }
  if ((from & 0x70) != (to & 0x70)) add(bg_param(to));
  if ((from & 0x80) != (to & 0x80)) add(blink ? "5" : "25");
  // For attributes 0 to 255 the three masks cover every bit, so parts is not empty here; an empty
  // list would mean a full reset to the terminal.
  std::string step = "\x1b[" + parts + "m";
  return step.size() <= reset.size() ? step : reset;
}

void render_frame(const uint8_t* video, int cursor_col, int cursor_row, bool cursor_visible, TermShadow& sh,
                  std::string& out, const RenderOptions& opt) {
  bool full = !sh.valid;
  if (full) {
    sh.cursor_col = sh.cursor_row = -1;
    sh.cursor_visible = -1;
  }
  Painter paint(sh, out, opt);
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    const uint8_t* line = video + row * SCREEN_COLS * 2;
    if (!full && std::memcmp(line, sh.video + row * SCREEN_COLS * 2, SCREEN_COLS * 2) == 0) continue;
    for (int col = 0; col < SCREEN_COLS; ++col) {
      int i = (row * SCREEN_COLS + col) * 2;
      if (!full && video[i] == sh.video[i] && video[i + 1] == sh.video[i + 1]) continue;
      // Must precede cell, which writes wherever the terminal's cursor is.
      paint.go(video, col, row);
      paint.cell(video, col, row);
    }
  }
  sh.valid = 1;
  // A hidden cursor is left where the last cell put it, and the shadow keeps that position for the
  // next frame's moves.
  if (cursor_visible) {
    std::string jump = move(sh, cursor_col, cursor_row);
    out += jump;
    sh.cursor_col = int16_t(cursor_col);
    sh.cursor_row = int16_t(cursor_row);
  }
  // An unknown state of -1 equals neither 0 nor 1, so a full redraw always sends the sequence.
  if (sh.cursor_visible != int16_t(cursor_visible)) {
    out += cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
    sh.cursor_visible = int16_t(cursor_visible);
  }
}

}  // namespace pc
