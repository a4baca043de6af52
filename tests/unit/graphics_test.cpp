// The graphics library: detection, the start with the driver file, lines,
// circles, flood fills, text placement in both directions, fonts and their
// fallback, pages and the way back to text mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "platform/graphics.h"
#include "platform/video/graphics_context.h"
#include "tests/unit/test_machine.h"

namespace {

namespace fs = std::filesystem;

fs::path bin_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// A machine with the driver and the fonts the build made in C:\BGI.
class Graphics : public ::testing::Test {
 protected:
  explicit Graphics(std::vector<std::string> sets = {}) : m_(std::move(sets)) {
    fs::create_directories(m_.host("drives/c/BGI"));
    for (const char* f : {"egavga.bgi", "trip.chr", "litt.chr"})
      fs::copy_file(bin_dir() / f, m_.host(std::string("drives/c/BGI/") + f));
  }
  void start() { ASSERT_EQ(gfx_init(GFX_EGA, GFX_EGALO, "C:\\BGI"), GFX_OK); }
  uint8_t px(int page, int x, int y) const { return m_.st()->gfx_pages[page][y * 640 + x]; }
  uint8_t px(int x, int y) const { return px(int(m_.st()->gfx_active_page), x, y); }
  // Every pixel of the active page that is not 0.
  std::set<std::pair<int, int>> drawn() const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 640; ++x)
        if (px(x, y)) out.insert({x, y});
    return out;
  }
  TestMachine m_;
};

TEST(GraphicsDetect, ReportsTheAdapterClassOfTheSetting) {
  const std::pair<const char*, int> cases[] = {
      {"vga", 9}, {"ega", 3}, {"ega64", 4}, {"egamono", 5}, {"cga", 1}, {"mcga", 2},
      {"hercules", 7}, {"ibm8514", 6}, {"pc3270", 10}, {"none", GFX_NOT_DETECTED},
  };
  for (auto [name, adapter] : cases) {
    TestMachine m({std::string("display.adapter=") + name});
    EXPECT_EQ(gfx_detect(), adapter) << name;
  }
}

TEST_F(Graphics, StartClearsThePagesAndSwitchesTheMode) {
  std::memset(m_.st()->gfx_pages, 9, sizeof m_.st()->gfx_pages);
  m_.st()->gfx_active_page = 2;
  start();
  EXPECT_EQ(m_.st()->video_mode, 0x0E);
  EXPECT_EQ(m_.st()->gfx_active_page, 0u);
  EXPECT_EQ(m_.st()->gfx_visual_page, 0u);
  EXPECT_TRUE(drawn().empty());
  for (int p = 1; p < 4; ++p) EXPECT_EQ(px(p, 320, 100), 0) << p;
  EXPECT_EQ(gfx_get_color(), 15);
}

TEST_F(Graphics, StartFailures) {
  struct {
    const char* what;
    int driver, mode;
    const char* dir;
    std::string driver_bytes;  // "" = keep the built file
    int result;
  } cases[] = {
      {"no driver file here", GFX_EGA, 0, "C:\\", "", GFX_FILE_NOT_FOUND},
      {"mode the driver lacks", GFX_EGA, 1, "C:\\BGI", "", GFX_INVALID_MODE},
      {"not a driver", GFX_EGA, 0, "C:\\BGI", "MZ this is something else entirely, not a driver", GFX_INVALID_DRIVER},
      {"other driver number", GFX_CGA, 0, "C:\\BGI", "", GFX_INVALID_DRIVER},
  };
  for (auto& c : cases) {
    if (!c.driver_bytes.empty()) std::ofstream(m_.host("drives/c/BGI/egavga.bgi"), std::ios::binary) << c.driver_bytes;
    EXPECT_EQ(gfx_init(c.driver, c.mode, c.dir), c.result) << c.what;
    EXPECT_EQ(gfx_result(), c.result) << c.what;
    EXPECT_EQ(m_.st()->video_mode, 3) << c.what;
  }
}

TEST_F(Graphics, DamagedDriverByteIsRefused) {
  std::string path = m_.host("drives/c/BGI/egavga.bgi");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  bytes[44] ^= 1;  // the mode number: the checksum no longer matches
  std::ofstream(path, std::ios::binary) << bytes;
  EXPECT_EQ(gfx_init(GFX_EGA, 0, "C:\\BGI"), GFX_INVALID_DRIVER);
}

class GraphicsOnCga : public Graphics {
 protected:
  GraphicsOnCga() : Graphics({"display.adapter=cga"}) {}
};

TEST_F(GraphicsOnCga, EgaDriverFindsNoAdapter) { EXPECT_EQ(gfx_init(GFX_EGA, 0, "C:\\BGI"), GFX_NOT_DETECTED); }

TEST_F(Graphics, DrawingWithoutStartEndsTheProgram) {
  EXPECT_EXIT(gfx_set_color(4), ::testing::ExitedWithCode(255), "");
  // The child wrote to the machine's screen, which this process maps too.
  std::string row1, row2;
  for (int c = 0; c < 80; ++c) {
    row1 += char(m_.st()->video[c * 2]);
    row2 += char(m_.st()->video[(80 + c) * 2]);
  }
  EXPECT_EQ(row1, std::string(80, ' '));
  EXPECT_EQ(row2.substr(0, 53), "BGI Error: Graphics not initialized (use 'initgraph')");
  EXPECT_EQ(row2.substr(53), std::string(27, ' '));
}

TEST_F(Graphics, FailedStartStillRefusesDrawing) {
  EXPECT_EQ(gfx_init(GFX_EGA, 0, "C:\\NOWHERE"), GFX_FILE_NOT_FOUND);
  EXPECT_EXIT(gfx_rectangle(1, 1, 5, 5), ::testing::ExitedWithCode(255), "");
}

TEST_F(Graphics, LinesHitBothEndsAndStayConnected) {
  start();
  const int lines[][4] = {{10, 10, 10, 10}, {5, 5, 50, 5}, {7, 90, 7, 20}, {100, 100, 130, 190},
                          {300, 50, 200, 60}, {0, 0, 639, 199}};
  for (auto& l : lines) {
    gfx_clear_device();
    gfx_set_color(12);
    gfx_line(l[0], l[1], l[2], l[3]);
    auto pts = drawn();
    int dx = std::abs(l[2] - l[0]), dy = std::abs(l[3] - l[1]);
    EXPECT_EQ(pts.size(), size_t(std::max(dx, dy) + 1));  // one pixel per step of the longer axis
    EXPECT_TRUE(pts.count({l[0], l[1]}) && pts.count({l[2], l[3]}));
    for (auto [x, y] : pts) {
      EXPECT_EQ(px(x, y), 12);
      // Each pixel lies within half a pixel of the ideal line.
      double cross = double(x - l[0]) * (l[3] - l[1]) - double(y - l[1]) * (l[2] - l[0]);
      EXPECT_LE(std::abs(cross) / std::max(1.0, std::hypot(dx, dy)), 0.75) << x << "," << y;
    }
  }
}

TEST_F(Graphics, LineStylesAndClipping) {
  start();
  gfx_set_line_style(GFX_DOTTED_LINE, 0, GFX_NORM_WIDTH);
  gfx_line(0, 10, 15, 10);  // 0xCCCC: two on, two off
  for (int x = 0; x < 16; ++x) EXPECT_EQ(px(x, 10), (x % 4) < 2 ? 15 : 0) << x;
  gfx_set_line_style(GFX_USERBIT_LINE, 0x8001, GFX_NORM_WIDTH);
  gfx_line(0, 20, 15, 20);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(px(x, 20), x == 0 || x == 15 ? 15 : 0) << x;
  gfx_set_line_style(GFX_SOLID_LINE, 0, GFX_THICK_WIDTH);
  gfx_line(30, 50, 40, 50);
  for (int y = 48; y <= 52; ++y) EXPECT_EQ(px(35, y), y >= 49 && y <= 51 ? 15 : 0) << y;
  gfx_set_line_style(GFX_SOLID_LINE, 0, GFX_NORM_WIDTH);
  gfx_clear_device();
  gfx_line(-20, -20, 5, 5);  // clipped at the screen's edge
  EXPECT_EQ(drawn().size(), 6u);
  EXPECT_EQ(px(0, 0), 15);
}

TEST_F(Graphics, MoveToAndLineToFollowTheCurrentPosition) {
  start();
  gfx_move_to(10, 10);
  gfx_line_to(20, 10);
  gfx_line_to(20, 30);
  EXPECT_EQ(gfx_get_x(), 20);
  EXPECT_EQ(gfx_get_y(), 30);
  EXPECT_EQ(px(10, 10), 15);
  EXPECT_EQ(px(20, 20), 15);
  EXPECT_EQ(drawn().size(), 11u + 20u);
}

TEST_F(Graphics, RectangleOutline) {
  start();
  gfx_set_color(7);
  gfx_rectangle(195, 17, 405, 173);
  EXPECT_EQ(drawn().size(), size_t(2 * 211 + 2 * 155));
  for (auto [x, y] : std::vector<std::pair<int, int>>{{195, 17}, {405, 17}, {195, 173}, {405, 173}, {300, 17}, {195, 100}})
    EXPECT_EQ(px(x, y), 7);
  EXPECT_EQ(px(196, 18), 0);
}

TEST_F(Graphics, CircleIsAClosedOutlineSquashedByTheAspect) {
  start();
  for (int r : {2, 3, 7, 20, 90}) {
    gfx_clear_device();
    gfx_set_color(14);
    gfx_circle(320, 100, r);
    int ry = (r * 4500 + 5000) / 10000;
    auto pts = drawn();
    int minx = 999, maxx = -1, miny = 999, maxy = -1;
    for (auto [x, y] : pts) {
      minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
      EXPECT_TRUE(pts.count({640 - x, y}) && pts.count({x, 200 - y})) << "symmetric";
    }
    EXPECT_EQ(minx, 320 - r);
    EXPECT_EQ(maxx, 320 + r);
    EXPECT_EQ(miny, 100 - ry);
    EXPECT_EQ(maxy, 100 + ry);
    // Closed: a fill from the centre stays inside the outline.
    if (ry >= 2) {
      gfx_set_fill_style(GFX_SOLID_FILL, 1);
      gfx_flood_fill(320, 100, 14);
      EXPECT_EQ(px(0, 0), 0) << r;
      EXPECT_EQ(px(320, 100), 1) << r;
      EXPECT_EQ(px(320 + r + 1, 100), 0) << r;
    }
  }
}

TEST_F(Graphics, FloodFillStopsAtTheBorderColourOnly) {
  start();
  gfx_set_color(7);
  gfx_rectangle(10, 10, 50, 40);
  gfx_set_color(3);
  gfx_line(20, 11, 20, 39);  // another colour inside: not a border
  gfx_set_fill_style(GFX_SOLID_FILL, 8);
  gfx_flood_fill(11, 11, 7);
  for (int y = 11; y < 40; ++y)
    for (int x = 11; x < 50; ++x) ASSERT_EQ(px(x, y), 8) << x << "," << y;
  EXPECT_EQ(px(10, 10), 7);
  EXPECT_EQ(px(9, 20), 0);
  EXPECT_EQ(px(51, 20), 0);
  // A seed on the border colour fills nothing.
  gfx_set_fill_style(GFX_SOLID_FILL, 2);
  gfx_flood_fill(10, 20, 7);
  EXPECT_EQ(px(11, 20), 8);
}

TEST_F(Graphics, PatternFillWhoseBackgroundIsTheBorderColour) {
  start();
  // A dark grey region inside a black outline, itself inside dark grey: the
  // wide dots paint colour 0 (the border colour) between their dots.
  gfx_set_fill_style(GFX_SOLID_FILL, 8);
  gfx_flood_fill(0, 0, 15);
  gfx_set_color(0);
  gfx_rectangle(100, 50, 300, 150);
  gfx_set_fill_style(GFX_WIDE_DOT_FILL, 15);
  gfx_flood_fill(101, 51, 0);
  static const unsigned char dots[8] = {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00};
  int white = 0;
  for (int y = 51; y < 150; ++y)
    for (int x = 101; x < 300; ++x) {
      int want = (dots[y & 7] & (0x80 >> (x & 7))) ? 15 : 0;
      ASSERT_EQ(px(x, y), want) << x << "," << y;
      white += want != 0;
    }
  EXPECT_GT(white, 200);
  EXPECT_EQ(px(99, 100), 8);   // outside untouched
  EXPECT_EQ(px(301, 100), 8);
  EXPECT_EQ(px(100, 100), 0);  // the outline itself stays
  // Filling the same region again from a painted background pixel stops at
  // once: that pixel now has the border colour.
  gfx_set_fill_style(GFX_SOLID_FILL, 4);
  gfx_flood_fill(101, 51, 0);
  EXPECT_EQ(px(102, 51), 0);
}

TEST_F(Graphics, FillWithoutBorderTakesTheWholeScreen) {
  start();
  gfx_set_fill_style(GFX_CLOSE_DOT_FILL, 9);
  gfx_flood_fill(320, 100, 15);  // no pixel of colour 15 anywhere
  int blue = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x) blue += px(x, y) == 9;
  EXPECT_EQ(blue, 640 * 200 / 8);  // close dots: 8 pixels of every 8x8 cell
}

TEST_F(Graphics, BitmapTextIsCodePage437AtItsPlace) {
  start();
  gfx_set_color(4);
  const char text[] = "A\xDB\x01";
  gfx_out_text_xy(2, 179, text);
  for (int i = 0; i < 3; ++i)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        bool on = pc::gfx_font8x8[(unsigned char)text[i]][r] & (0x80 >> c);
        ASSERT_EQ(px(2 + i * 8 + c, 179 + r), on ? 4 : 0) << i << " " << r << " " << c;
      }
  EXPECT_EQ(drawn().size() > 64u, true);  // the full block alone has 64
  EXPECT_EQ(gfx_text_width(text), 24);
  EXPECT_EQ(gfx_text_height(text), 8);
}

TEST_F(Graphics, BitmapTextSizeAndVerticalDirection) {
  start();
  gfx_set_text_style(GFX_DEFAULT_FONT, GFX_HORIZ_DIR, 2);
  gfx_out_text_xy(10, 10, "\xDB");
  EXPECT_EQ(drawn().size(), 256u);
  EXPECT_EQ(px(10, 10), 15);
  EXPECT_EQ(px(25, 25), 15);
  EXPECT_EQ(px(26, 25), 0);
  gfx_clear_device();
  // Vertical: a quarter turn anticlockwise, read from the bottom; under
  // left/top justification (x, y) is the top-left corner of the turned box.
  gfx_set_text_style(GFX_DEFAULT_FONT, GFX_VERT_DIR, 1);
  const char text[] = "LT";
  gfx_out_text_xy(30, 40, text);
  for (int i = 0; i < 2; ++i)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        bool on = pc::gfx_font8x8[(unsigned char)text[i]][r] & (0x80 >> c);
        ASSERT_EQ(px(30 + r, 40 + 15 - (i * 8 + c)), on ? 15 : 0) << i << " " << r << " " << c;
      }
}

// The box of the pixels a text drew.
struct Box {
  int minx = 9999, miny = 9999, maxx = -1, maxy = -1;
};

TEST_F(Graphics, StrokedTextLeftTopInBothDirections) {
  start();
  gfx_set_text_style(GFX_TRIPLEX_FONT, GFX_HORIZ_DIR, 4);
  EXPECT_EQ(gfx_result(), GFX_OK);
  int w = gfx_text_width("Trelmo 4.1"), h = gfx_text_height("Trelmo 4.1");
  EXPECT_GE(h, 28);  // triplex at size 4: about 30 pixels from top to bottom line
  EXPECT_LE(h, 32);
  gfx_out_text_xy(20, 30, "Trelmo 4.1");
  Box b;
  for (auto [x, y] : drawn()) b = {std::min(b.minx, x), std::min(b.miny, y), std::max(b.maxx, x), std::max(b.maxy, y)};
  EXPECT_GE(b.minx, 20);
  EXPECT_LE(b.minx, 24);
  EXPECT_GE(b.miny, 30);
  EXPECT_LE(b.maxx, 20 + w);
  EXPECT_LT(b.maxy, 30 + h);

  // Vertical at (1, 18), as the logon title: the text stands in the box
  // x 1 .. 1+h-1, y 18 .. 18+w-1, begins at the bottom and its tops face left.
  gfx_clear_device();
  gfx_set_text_style(GFX_TRIPLEX_FONT, GFX_VERT_DIR, 4);
  EXPECT_EQ(gfx_text_width("Trelmo 4.1"), w);
  gfx_out_text_xy(1, 18, "Trelmo 4.1");
  Box v;
  for (auto [x, y] : drawn()) v = {std::min(v.minx, x), std::min(v.miny, y), std::max(v.maxx, x), std::max(v.maxy, y)};
  EXPECT_GE(v.minx, 1);
  EXPECT_LE(v.maxx, 1 + h - 1);
  EXPECT_GE(v.miny, 18);
  EXPECT_LE(v.maxy, 18 + w - 1);
  EXPECT_GE(v.maxy, 18 + w - 5);  // the "T" starts at the bottom
  EXPECT_LE(v.maxy, 199);         // and the whole title fits on the screen
  // The T's bar is at the tops of the capitals, so it faces left: the
  // leftmost pixels belong to the first character, near the bottom.
  int bar_rows = 0;
  for (int y = 18 + w - 20; y <= 18 + w - 1; ++y) bar_rows += px(v.minx, y) != 0;
  EXPECT_GT(bar_rows, 5);
}

TEST_F(Graphics, StrokedSizesScale) {
  start();
  gfx_set_text_style(GFX_TRIPLEX_FONT, GFX_HORIZ_DIR, 4);
  int w4 = gfx_text_width("Access"), h4 = gfx_text_height("Access");
  gfx_set_text_style(GFX_TRIPLEX_FONT, GFX_HORIZ_DIR, 5);
  int w5 = gfx_text_width("Access"), h5 = gfx_text_height("Access");
  EXPECT_NEAR(double(w5) / w4, 4.0 / 3.0, 0.03);
  EXPECT_NEAR(double(h5) / h4, 4.0 / 3.0, 0.06);
  gfx_set_text_style(GFX_SMALL_FONT, GFX_HORIZ_DIR, 5);
  EXPECT_LT(gfx_text_height("Access"), h4);  // the small font is small
  // A line end or another control character draws nothing and takes no room.
  EXPECT_EQ(gfx_text_width(" Hi\n"), gfx_text_width(" Hi"));
}

TEST_F(Graphics, MissingFontFallsBackToBitmapFont) {
  fs::remove(m_.host("drives/c/BGI/litt.chr"));
  start();
  gfx_set_text_style(GFX_SMALL_FONT, GFX_HORIZ_DIR, 5);
  EXPECT_EQ(gfx_result(), GFX_FONT_NOT_FOUND);
  EXPECT_EQ(gfx_text_height("A"), 8);
  gfx_out_text_xy(0, 0, "\xDB");
  EXPECT_EQ(drawn().size(), 64u);
  // The triplex file is there and still loads.
  gfx_set_text_style(GFX_TRIPLEX_FONT, GFX_HORIZ_DIR, 4);
  EXPECT_EQ(gfx_result(), GFX_OK);
  EXPECT_GT(gfx_text_height("A"), 8);
}

TEST_F(Graphics, DamagedFontFallsBackToBitmapFont) {
  std::ofstream(m_.host("drives/c/BGI/trip.chr"), std::ios::binary) << "DPCCHR1\x1a but cut short";
  start();
  gfx_set_text_style(GFX_TRIPLEX_FONT, GFX_VERT_DIR, 4);
  EXPECT_EQ(gfx_result(), GFX_INVALID_FONT);
  EXPECT_EQ(gfx_text_height("A"), 8);
}

TEST_F(Graphics, PagesClearAndTextMode) {
  start();
  gfx_set_active_page(2);
  gfx_put_pixel(5, 5, 9);
  gfx_move_to(7, 7);
  EXPECT_EQ(px(2, 5, 5), 9);
  EXPECT_EQ(px(0, 5, 5), 0);
  gfx_set_active_page(1);
  gfx_put_pixel(5, 5, 3);
  gfx_set_visual_page(3);
  EXPECT_EQ(m_.st()->gfx_visual_page, 3u);
  EXPECT_EQ(gfx_get_active_page(), 1);
  gfx_set_active_page(2);
  gfx_clear_device();
  EXPECT_EQ(px(2, 5, 5), 0);
  EXPECT_EQ(px(1, 5, 5), 3);
  EXPECT_EQ(gfx_get_x(), 0);
  EXPECT_EQ(gfx_get_y(), 0);

  m_.st()->video[0] = 'X';
  m_.st()->cursor_visible = 0;
  gfx_restore_text_mode();
  EXPECT_EQ(m_.st()->video_mode, 3);
  EXPECT_EQ(m_.st()->video[0], ' ');
  EXPECT_EQ(m_.st()->video[1], 0x07);
  EXPECT_EQ(m_.st()->cursor_visible, 1);
  EXPECT_EQ(px(1, 5, 5), 3);  // the pages keep what they hold
}

}  // namespace
