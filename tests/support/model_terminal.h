// A model of an ANSI terminal of 80x25 with autowrap off, for tests that
// play what the terminal renderers send: UTF-8 text, CR, LF, BS, cursor
// positioning and moves (CUP, CUU, CUD, CUF, CUB), SGR colours and blink,
// cursor visibility and autowrap, erase display, the scroll region (which
// changes nothing here). Anything else fails the test.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testpc {

struct ModelTerminal {
  static constexpr int COLS = 80, ROWS = 25;
  struct Cell {
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // ANSI colour 0-7 / 8-15 bright; -1 the terminal's default
    bool blink = false;
    bool written = false;  // set when a character lands here
  };
  Cell cells[ROWS][COLS];
  int col = 0, row = 0;
  bool cursor_visible = true;
  int fg = -1, bg = -1;
  bool blink = false, bold = false;

  void clear_written() {
    for (auto& r : cells)
      for (auto& c : r) c.written = false;
  }

  void sgr(const std::vector<int>& params) {
    for (int p : params) {
      if (p == 0) fg = bg = -1, blink = bold = false;
      else if (p == 1) bold = true;  // the bright colours carry the colour; bold is only noted
      else if (p == 22) bold = false;
      else if (p == 5) blink = true;
      else if (p == 25) blink = false;
      else if (p >= 30 && p <= 37) fg = p - 30;
      else if (p >= 90 && p <= 97) fg = p - 90 + 8;
      else if (p >= 40 && p <= 47) bg = p - 40;
      else ADD_FAILURE() << "unexpected SGR " << p;
    }
  }

  void play(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
      unsigned char c = (unsigned char)s[i];
      if (c == 0x1b) {
        ASSERT_LT(i + 1, s.size());
        ASSERT_EQ(s[i + 1], '[') << "only CSI sequences";
        size_t k = i + 2;
        bool priv = k < s.size() && s[k] == '?';
        if (priv) ++k;
        std::vector<int> params;
        std::string num;
        bool any = false;
        for (; k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == ';'); ++k, any = true) {
          if (s[k] == ';') {
            params.push_back(num.empty() ? 0 : std::stoi(num));
            num.clear();
          } else {
            num += s[k];
          }
        }
        if (any) params.push_back(num.empty() ? 0 : std::stoi(num));
        ASSERT_LT(k, s.size());
        char f = s[k];
        auto param = [&](size_t n, int def) { return n < params.size() && params[n] ? params[n] : def; };
        if (priv) {
          ASSERT_TRUE(params == std::vector<int>{25} || params == std::vector<int>{7}) << "private mode";
          if (params[0] == 25) cursor_visible = f == 'h';
        } else if (f == 'm') {
          sgr(params.empty() ? std::vector<int>{0} : params);
        } else if (f == 'H') {
          row = std::min(ROWS, param(0, 1)) - 1;
          col = std::min(COLS, param(1, 1)) - 1;
        } else if (f == 'A') {
          row = std::max(0, row - param(0, 1));
        } else if (f == 'B') {
          row = std::min(ROWS - 1, row + param(0, 1));
        } else if (f == 'C') {
          col = std::min(COLS - 1, col + param(0, 1));
        } else if (f == 'D') {
          col = std::max(0, col - param(0, 1));
        } else if (f == 'J') {
          for (auto& r : cells)
            for (auto& cell : r) cell = Cell{U' ', fg, bg, false, false};
        } else if (f != 'r') {
          ADD_FAILURE() << "unexpected CSI final " << f;
        }
        i = k + 1;
        continue;
      }
      if (c == '\r') col = 0;
      else if (c == '\n') row = std::min(ROWS - 1, row + 1);
      else if (c == '\b') col = std::max(0, col - 1);
      else if (c < 0x20) ADD_FAILURE() << "unexpected control " << int(c);
      else {
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len; ++k) u = (u << 6) | ((unsigned char)s[i + k] & 0x3F);
        cells[row][col] = Cell{u, fg, bg, blink, true};
        if (col < COLS - 1) ++col;  // autowrap off: the last column is overwritten
        i += size_t(len);
        continue;
      }
      ++i;
    }
  }

  // The PC attribute of a cell: ANSI colours back to the PC's (red and
  // blue swap); -1 for a cell in the terminal's default colours.
  int attribute(int r, int c) const {
    static const int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const Cell& cell = cells[r][c];
    if (cell.fg < 0 || cell.bg < 0) return -1;
    int fg = pc_of_ansi[cell.fg & 7] | (cell.fg & 8);
    return (cell.blink ? 0x80 : 0) | (pc_of_ansi[cell.bg] << 4) | fg;
  }
};

}  // namespace testpc
