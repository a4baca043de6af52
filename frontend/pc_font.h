// The text screen's 8x16 glyphs of the 256 code page 437 bytes, read at run
// time from GNU Unifont as Debian installs it (package unifont). Unifont is
// GPL-2+: it is a data file of the host, like a terminal's font, and none of
// its bitmaps is built into this project's binaries.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace pc {

constexpr int GLYPH_W = 8;
constexpr int GLYPH_H = 16;
inline constexpr const char* UNIFONT_PATH = "/usr/share/unifont/unifont.hex";
inline constexpr const char* UNIFONT_PACKAGE = "unifont";

// Each glyph: 16 rows, bit 7 the leftmost pixel.
struct PcFont {
  std::array<std::array<uint8_t, GLYPH_H>, 256> rows{};
};

// The font file: $DOSPC_UNIFONT when set, else UNIFONT_PATH.
std::string pc_font_path();
// Reads the glyph of every code page 437 byte through its Unicode look-alike.
// False with `err` naming the file and the package when the file is missing
// or lacks a glyph (or has one wider than 8 pixels).
bool pc_font_load(const std::string& path, PcFont& out, std::string& err);

}  // namespace pc
