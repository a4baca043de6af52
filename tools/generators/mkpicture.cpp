// mkpicture: draws the product picture shown at the end of an installation
// and writes it as a PCX file (pcx_format.h).
//   mkpicture FILE
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/video/graphics_context.h"  // the 8x8 bitmap font of code page 437
#include "standins/pcx_format.h"

namespace {

enum {
  BLACK = 0, BLUE = 1, BROWN = 6, LIGHT_GRAY = 7, DARK_GRAY = 8, LIGHT_BLUE = 9,
  LIGHT_CYAN = 11, YELLOW = 14, WHITE = 15,
};

unsigned char pixels[PCX_HEIGHT][PCX_WIDTH];

void put(int x, int y, int c) {
  if (x >= 0 && x < PCX_WIDTH && y >= 0 && y < PCX_HEIGHT) pixels[y][x] = (unsigned char)c;
}

void fill_rect(int x0, int y0, int x1, int y1, int c) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) put(x, y, c);
}

// An ellipse ring; pixels are about 2.4 times taller than wide in this mode,
// so a round shape has a vertical radius of r / 2.4. With upper_only only
// the half above the centre is drawn.
void ring(int cx, int cy, double r_in, double r_out, int c, bool upper_only) {
  for (int y = 0; y < PCX_HEIGHT; ++y)
    for (int x = 0; x < PCX_WIDTH; ++x) {
      if (upper_only && y > cy) continue;
      double dx = x - cx, dy = (y - cy) * 2.4;
      double d = std::sqrt(dx * dx + dy * dy);
      if (d >= r_in && d <= r_out) put(x, y, c);
    }
}

void text(int x, int y, const char* s, int sx, int sy, int c) {
  for (; *s; ++s, x += 8 * sx) {
    const unsigned char* glyph = pc::gfx_font8x8[(unsigned char)*s];
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (glyph[row] & (0x80 >> col)) fill_rect(x + col * sx, y + row * sy, x + col * sx + sx - 1, y + row * sy + sy - 1, c);
  }
}

void draw() {
  std::memset(pixels, BLUE, sizeof pixels);
  // Bands at the top and bottom.
  for (int k = 0; k < 6; ++k) {
    fill_rect(0, k * 4, PCX_WIDTH - 1, k * 4 + 1, LIGHT_BLUE);
    fill_rect(0, PCX_HEIGHT - 2 - k * 4, PCX_WIDTH - 1, PCX_HEIGHT - 1 - k * 4, LIGHT_BLUE);
  }
  // The padlock: shackle, body with its shade, keyhole.
  int cx = 130;
  ring(cx, 92, 34, 48, LIGHT_GRAY, true);
  fill_rect(cx - 48, 92, cx - 35, 104, LIGHT_GRAY);
  fill_rect(cx + 35, 92, cx + 48, 104, LIGHT_GRAY);
  fill_rect(cx - 64, 104, cx + 64, 166, YELLOW);
  fill_rect(cx - 64, 160, cx + 64, 166, BROWN);
  ring(cx, 124, 0, 12, BLACK, false);
  fill_rect(cx - 4, 124, cx + 4, 146, BLACK);
  // Name, version and what it does.
  text(252, 54, "TRELMO 4.1", 4, 4, DARK_GRAY);
  text(248, 51, "TRELMO 4.1", 4, 4, WHITE);
  text(252, 100, "Password Protection", 2, 2, LIGHT_CYAN);
  text(252, 120, "for your PC", 2, 2, LIGHT_CYAN);
  text(252, 150, "Installed. The computer restarts now.", 1, 1, YELLOW);
  text(252, 164, "Press any key.", 1, 1, LIGHT_GRAY);
}

// The run-length encoding of one line of one plane.
void encode_line(const unsigned char* bytes, std::string& out) {
  for (int i = 0; i < PCX_LINE_BYTES;) {
    int n = 1;
    while (i + n < PCX_LINE_BYTES && n < PCX_RUN_MAX && bytes[i + n] == bytes[i]) ++n;
    if (n > 1 || bytes[i] >= PCX_RUN) out += char(PCX_RUN | n);
    out += char(bytes[i]);
    i += n;
  }
}

void put16(std::string& s, size_t at, unsigned v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkpicture FILE\n");
    return 2;
  }
  draw();
  std::string file(PCX_HEADER, '\0');
  file[0] = 10;
  file[1] = 5;
  file[2] = 1;
  file[3] = 1;
  put16(file, 8, PCX_WIDTH - 1);
  put16(file, 10, PCX_HEIGHT - 1);
  put16(file, 12, 96);
  put16(file, 14, 96);
  // The sixteen colours of the EGA.
  static const unsigned char ega[16][3] = {
      {0, 0, 0},       {0, 0, 170},     {0, 170, 0},   {0, 170, 170},   {170, 0, 0},    {170, 0, 170},
      {170, 85, 0},    {170, 170, 170}, {85, 85, 85},  {85, 85, 255},   {85, 255, 85},  {85, 255, 255},
      {255, 85, 85},   {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};
  std::memcpy(&file[16], ega, sizeof ega);
  file[65] = PCX_PLANES;
  put16(file, 66, PCX_LINE_BYTES);
  put16(file, 68, 1);
  for (int y = 0; y < PCX_HEIGHT; ++y)
    for (int plane = 0; plane < PCX_PLANES; ++plane) {
      unsigned char bytes[PCX_LINE_BYTES] = {};
      for (int x = 0; x < PCX_WIDTH; ++x)
        if (pixels[y][x] & (1 << plane)) bytes[x / 8] |= (unsigned char)(0x80 >> (x % 8));
      encode_line(bytes, file);
    }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
