// fontgen: makes the graphics library's driver file and its stroked fonts
// at build time (formats in platform/video/graphics_formats.h, docs/graphics.md).
//
//   fontgen driver OUT
//   fontgen font NAME JHF SCALE_NUM SCALE_DEN OUT
//
// A font is made from a Hershey font in James Hurt's .jhf format: one glyph
// per character from 32 on, each "NNNNNVVV" (number, vertex count) and then
// pairs of letters, coordinate = letter - 'R', the first pair the glyph's
// left and right extent, " R" lifting the pen; long glyphs go on over
// several lines. Hershey's y grows downwards.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/video/graphics_formats.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}

void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

void finish(Bytes& b) { put32(b, pc::gfx_crc32(b.data(), b.size())); }

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "fontgen: %s\n", why.c_str());
  std::exit(1);
}

void write_file(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  if (!out) fail("cannot write " + path);
}

Bytes make_driver() {
  Bytes b(pc::GFX_DRIVER_MAGIC, pc::GFX_DRIVER_MAGIC + 8);
  char name[pc::GFX_DRIVER_NAME] = "EGA/VGA";
  b.insert(b.end(), name, name + sizeof name);
  put16(b, 3);  // driver number
  put16(b, 1);  // one mode
  for (unsigned v : {0u, 640u, 200u, 16u, 4u}) put16(b, v);  // mode 0: 640x200, 16 colours, 4 pages
  finish(b);
  return b;
}

struct Point {
  bool pen_up;
  int x, y;
};

struct Glyph {
  int left = 0, right = 0;
  std::vector<Point> points;
};

std::vector<Glyph> read_jhf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path + " (the package hershey-fonts-data has it)");
  std::vector<Glyph> glyphs;
  std::string line, record;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    record += line;
    if (record.size() < 8) continue;
    int vertices = std::atoi(record.substr(5, 3).c_str());
    if (record.size() < 8 + size_t(vertices) * 2) continue;  // continues on the next line
    Glyph g;
    g.left = record[8] - 'R';
    g.right = record[9] - 'R';
    bool pen_up = true;
    for (int v = 1; v < vertices; ++v) {
      char cx = record[8 + v * 2], cy = record[9 + v * 2];
      if (cx == ' ' && cy == 'R') {
        pen_up = true;
        continue;
      }
      g.points.push_back({pen_up, cx - 'R', cy - 'R'});
      pen_up = false;
    }
    glyphs.push_back(g);
    record.clear();
  }
  if (glyphs.size() < 95) fail(path + ": expected the 95 characters from 32 to 126");
  glyphs.resize(95);
  return glyphs;
}

Bytes make_font(const std::string& name, const std::vector<Glyph>& glyphs, unsigned num, unsigned den) {
  // The baseline is the lowest point of "H"; the top and bottom lines are
  // the extremes of all characters.
  int baseline = INT_MIN, top = 0, bottom = 0;
  for (const Point& p : glyphs['H' - 32].points) baseline = std::max(baseline, p.y);
  for (const Glyph& g : glyphs)
    for (const Point& p : g.points) {
      top = std::max(top, baseline - p.y);
      bottom = std::max(bottom, p.y - baseline);
    }

  Bytes table, strokes;
  for (const Glyph& g : glyphs) {
    int advance = g.right - g.left;
    if (advance < 0 || advance > 255) fail("a character is too wide");
    put16(table, unsigned(strokes.size()));
    table.push_back((unsigned char)advance);
    table.push_back(0);
    for (const Point& p : g.points) {
      strokes.push_back(p.pen_up ? pc::GFX_STROKE_MOVE : pc::GFX_STROKE_DRAW);
      strokes.push_back((unsigned char)(signed char)(p.x - g.left));
      strokes.push_back((unsigned char)(signed char)(baseline - p.y));
    }
    strokes.insert(strokes.end(), {pc::GFX_STROKE_END, 0, 0});
  }
  if (strokes.size() > 0xFFFF) fail("too many strokes for the format");

  Bytes b(pc::GFX_FONT_MAGIC, pc::GFX_FONT_MAGIC + 8);
  std::string tag = (name + "    ").substr(0, 4);
  b.insert(b.end(), tag.begin(), tag.end());
  put16(b, 32);
  put16(b, unsigned(glyphs.size()));
  put16(b, num);
  put16(b, den);
  b.push_back((unsigned char)top);
  b.push_back((unsigned char)bottom);
  put16(b, unsigned(strokes.size()));
  b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), strokes.begin(), strokes.end());
  finish(b);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "driver" && argc == 3) {
    write_file(argv[2], make_driver());
    return 0;
  }
  if (what == "font" && argc == 7) {
    unsigned num = unsigned(std::atoi(argv[4])), den = unsigned(std::atoi(argv[5]));
    if (num == 0 || den == 0) fail("the scale must be two positive numbers");
    write_file(argv[6], make_font(argv[2], read_jhf(argv[3]), num, den));
    return 0;
  }
  std::fprintf(stderr, "usage: fontgen driver OUT\n       fontgen font NAME JHF SCALE_NUM SCALE_DEN OUT\n");
  return 2;
}
