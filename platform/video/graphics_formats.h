// The files of the graphics library, shared by the library that reads them
// and tools/generators/fontgen.cpp that makes them (docs/graphics.md describes both):
//
// Driver file (egavga.bgi), all numbers little-endian:
//   0   8  magic "DPCBGI1" and 0x1A
//   8  32  driver name, zero-padded ("EGA/VGA")
//  40   2  driver number (3)
//  42   2  mode count N
//  44  N*10 modes: mode number, width, height, colours, pages (2 bytes each)
//   .   4  CRC-32 of every byte before it
//
// Stroked font file (trip.chr, litt.chr):
//   0   8  magic "DPCCHR1" and 0x1A
//   8   4  font name ("TRIP", "LITT")
//  12   2  first character code
//  14   2  character count C
//  16   2  scale numerator   } pixels per font unit at text size 4
//  18   2  scale denominator }
//  20   1  top: font units from the baseline up to the top line
//  21   1  bottom: font units from the baseline down to the lowest point
//  22   2  stroke bytes S
//  24  C*4 per character: offset of its strokes (2 bytes), advance width
//          in font units (1 byte), 0 (1 byte)
//   .   S  strokes: op (1 move, 2 draw, 0 end of character), x, y (signed
//          bytes; x from the character's left edge, y up from the baseline)
//   .   4  CRC-32 of every byte before it
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr char GFX_DRIVER_MAGIC[8] = {'D', 'P', 'C', 'B', 'G', 'I', '1', 0x1A};
inline constexpr char GFX_FONT_MAGIC[8] = {'D', 'P', 'C', 'C', 'H', 'R', '1', 0x1A};
constexpr size_t GFX_DRIVER_NAME = 32;
constexpr size_t GFX_DRIVER_HEADER = 44;
constexpr size_t GFX_DRIVER_MODE = 10;
constexpr size_t GFX_FONT_HEADER = 24;
enum { GFX_STROKE_END = 0, GFX_STROKE_MOVE = 1, GFX_STROKE_DRAW = 2 };

// CRC-32 (IEEE 802.3, as zip and PNG use it).
inline uint32_t gfx_crc32(const unsigned char* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline unsigned gfx_u16(const unsigned char* p) { return p[0] | (unsigned(p[1]) << 8); }
inline uint32_t gfx_u32(const unsigned char* p) {
  return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace pc
