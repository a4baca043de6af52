// Unifont's .hex format: one glyph a line, "CODEPOINT:BITMAP" in hex; an
// 8x16 glyph has 32 hex digits (a row a byte), a 16x16 one 64.
#include "frontend/pc_font.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/video/cp437.h"

namespace pc {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string pc_font_path() {
  const char* env = std::getenv("DOSPC_UNIFONT");
  return env && *env ? env : UNIFONT_PATH;
}

bool pc_font_load(const std::string& path, PcFont& out, std::string& err) {
  const std::string advice = " (install Debian's package " + std::string(UNIFONT_PACKAGE) + ")";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    err = "cannot read the screen font " + path + ": " + std::strerror(errno) + advice;
    return false;
  }
  // Which bytes want which code point.
  std::unordered_map<char32_t, std::vector<int>> wanted;
  for (int b = 0; b < 256; ++b) wanted[cp437_to_unicode((unsigned char)b)].push_back(b);
  bool have[256] = {};
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    char* colon = std::strchr(line, ':');
    if (!colon) continue;
    char32_t cp = char32_t(std::strtoul(line, nullptr, 16));
    auto it = wanted.find(cp);
    if (it == wanted.end()) continue;
    const char* bits = colon + 1;
    size_t n = 0;
    while (hex_digit(bits[n]) >= 0) ++n;
    if (n != 2 * GLYPH_H) continue;  // a double-width glyph does not fit a cell
    std::array<uint8_t, GLYPH_H> rows{};
    for (int r = 0; r < GLYPH_H; ++r) rows[r] = uint8_t(hex_digit(bits[2 * r]) << 4 | hex_digit(bits[2 * r + 1]));
    for (int b : it->second) {
      out.rows[b] = rows;
      have[b] = true;
    }
  }
  std::fclose(f);
  for (int b = 0; b < 256; ++b)
    if (!have[b]) {
      char cp[16];
      std::snprintf(cp, sizeof cp, "U+%04X", unsigned(cp437_to_unicode((unsigned char)b)));
      err = "the screen font " + path + " has no 8x16 glyph for byte " + std::to_string(b) + " (" + cp + ")" + advice;
      return false;
    }
  return true;
}

}  // namespace pc
