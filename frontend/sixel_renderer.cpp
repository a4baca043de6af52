// A small sixel encoder for 16 colours: per band of six pixel rows, one
// run-length coded line for each colour the band uses.
#include "frontend/sixel_renderer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <vector>

#include "frontend/host_clock.h"
#include "frontend/screen_picture.h"
#include "platform/video/ega_palette.h"

namespace pc {
namespace {

// A coded run costs at least three bytes, so it pays only from four repeats: four become "!4" plus
// the character, while three are as short written out.
void append_run(std::string& out, int count, char c) {
  if (count >= 4) {
    out += '!';
    out += std::to_string(count);
    out += c;
  } else {
    out.append(size_t(count), c);
  }
}

}  // namespace

// Anything but the exact words "on" and "off", an empty or misspelt setting included, means AUTO.
SixelChoice sixel_choice_of(const std::string& setting) {
  if (setting == "on") return SixelChoice::ON;
  if (setting == "off") return SixelChoice::OFF;
  return SixelChoice::AUTO;
}

bool sixel_in_reply(const std::string& reply) {
  size_t start = reply.find("\x1b[?");
  if (start == std::string::npos) return false;
  size_t end = reply.find('c', start);
  if (end == std::string::npos) return false;
  // The added ';' ends the last parameter like the others, so one search finds them all. Whole
  // parameters are compared: the "4" in "64" does not count.
  std::string params = reply.substr(start + 3, end - start - 3) + ";";
  for (size_t i = 0, semi; (semi = params.find(';', i)) != std::string::npos; i = semi + 1)
    if (params.compare(i, semi - i, "4") == 0) return true;
  return false;
}

bool sixel_probe(int in_fd, int out_fd, int timeout_ms, std::string& other) {
  static const char query[] = "\x1b[c";
  if (write(out_fd, query, sizeof query - 1) != ssize_t(sizeof query - 1)) return false;
  std::string got;
  int64_t deadline = host_now_ms() + timeout_ms;
  size_t start = std::string::npos, end = std::string::npos;
  while (end == std::string::npos) {
    // The time left is worked out anew on each pass, so interrupted polls and replies arriving in
    // pieces cannot stretch the wait beyond the deadline.
    int left = int(deadline - host_now_ms());
    if (left <= 0) break;
    pollfd pfd{in_fd, POLLIN, 0};
    int r = poll(&pfd, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !(pfd.revents & POLLIN)) break;
    char buf[256];
    ssize_t n = read(in_fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, size_t(n));
    // Searched from the start of everything received, because a read may end in the middle of the
    // introducer.
    start = got.find("\x1b[?");
    if (start != std::string::npos) {
      end = start + 3;
      while (end < got.size() && (std::isdigit((unsigned char)got[end]) || got[end] == ';')) ++end;
      if (end >= got.size()) end = std::string::npos;  // not all of it yet
    }
  }
  // On a timeout, a read error or a sequence that ends in another letter, nothing is taken out:
  // the caller gets all the bytes back.
  if (end == std::string::npos || got[end] != 'c') {
    other = got;
    return false;
  }
  bool sixel = sixel_in_reply(got.substr(start, end - start + 1));
  other = got.substr(0, start) + got.substr(end + 1);
  return sixel;
}

bool sixel_decide(SixelChoice choice, int in_fd, int out_fd, std::string& other) {
  if (choice != SixelChoice::AUTO) return choice == SixelChoice::ON;
  const char* known = std::getenv("DOSPC_SIXEL");
  // Only a value beginning with 0 or 1 settles it; anything else leads to a fresh probe, whose
  // answer then overwrites the variable.
  if (known && (*known == '0' || *known == '1')) return *known == '1';
  bool yes = sixel_probe(in_fd, out_fd, 300, other);
  setenv("DOSPC_SIXEL", yes ? "1" : "0", 1);
  return yes;
}

// For 1280x976 pixels and 16-pixel cells, 960 rows remain and the image is 1280x960. The lower
// limits of 4 and 3 keep the rectangle from being empty when the reported size is zero.
SixelSize sixel_fit(int px_w, int px_h, int cell_h) {
  int h = px_h - std::max(cell_h, 1);
  Rect r = picture_fit(std::max(px_w, 4), std::max(h, 3));
  return {r.w, r.h};
}

void sixel_encode_page(const uint8_t* page, int w, int h, std::string& out) {
  out += "\x1bP0;1;0q\"1;1;" + std::to_string(w) + ";" + std::to_string(h);
  for (int c = 0; c < 16; ++c) {
    uint32_t rgb = EGA_PALETTE[c];
    // Sixel colours are percentages, so each channel goes from 0-255 to 0-100, rounded: 170 gives
    // 17127 / 255 = 67.
    out += "#" + std::to_string(c) + ";2;" + std::to_string(((rgb >> 16) * 100 + 127) / 255) + ";" +
           std::to_string((((rgb >> 8) & 0xFF) * 100 + 127) / 255) + ";" + std::to_string(((rgb & 0xFF) * 100 + 127) / 255);
  }
  std::vector<int> src_x(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) src_x[size_t(x)] = int(int64_t(x) * GFX_WIDTH / w);
  std::vector<uint8_t> band(size_t(w) * 6);
  for (int y0 = 0; y0 < h; y0 += 6) {
    int rows = std::min(6, h - y0);
    uint16_t used = 0;
    for (int r = 0; r < rows; ++r) {
      // The division must come before the multiplication by GFX_WIDTH: it cuts down to a whole
      // page line, and in another order the pointer could land inside one.
      const uint8_t* line = page + int64_t(y0 + r) * GFX_HEIGHT / h * GFX_WIDTH;
      for (int x = 0; x < w; ++x) {
        uint8_t c = line[src_x[size_t(x)]] & 15;
        band[size_t(r) * size_t(w) + size_t(x)] = c;
        used = uint16_t(used | (1u << c));
      }
    }
    bool first = true;
    for (int c = 0; c < 16; ++c) {
      if (!(used & (1u << c))) continue;
      // '$' goes back to the band's left edge, so the next colour is laid over the same six rows.
      if (!first) out += '$';
      first = false;
      out += '#' + std::to_string(c);
      // The line of this colour, without its blank tail.
      int last = w - 1;
      auto bits_at = [&](int x) {
        int bits = 0;
        for (int r = 0; r < rows; ++r)
          if (band[size_t(r) * size_t(w) + size_t(x)] == c) bits |= 1 << r;
        return bits;
      };
      while (last >= 0 && bits_at(last) == 0) --last;
      // No data character is 0, so the first column always opens a new run.
      char run_char = 0;
      int run = 0;
      for (int x = 0; x <= last; ++x) {
        // Bit 0 is the top row; the characters run from '?' (no pixel) to '~' (all six).
        char ch = char(63 + bits_at(x));
        if (ch == run_char) {
          ++run;
          continue;
        }
        if (run) append_run(out, run, run_char);
        run_char = ch;
        run = 1;
      }
      if (run) append_run(out, run, run_char);
    }
    out += '-';
  }
  out += "\x1b\\";
}

void render_sixel_frame(const uint8_t* page, SixelSize size, GfxShadow& sh, std::string& out) {
  constexpr int PAGE_BYTES = GFX_WIDTH * GFX_HEIGHT;
  // The shadow's cell size holds the image's size in pixels here.
  bool same_size = sh.valid && sh.cols == size.w && sh.rows == size.h;
  // Clearing the shadow's valid flag is enough to force a full redraw.
  if (same_size && std::memcmp(page, sh.page, PAGE_BYTES) == 0) return;
  out += "\x1b[?25l\x1b[H";
  sixel_encode_page(page, size.w, size.h, out);
  std::memcpy(sh.page, page, PAGE_BYTES);
  sh.cols = int16_t(size.w);
  sh.rows = int16_t(size.h);
  sh.fg = sh.bg = -1;
  sh.cursor_col = sh.cursor_row = -1;
  sh.valid = 1;
}

}  // namespace pc
