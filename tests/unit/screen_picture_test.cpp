// The screen as a monitor shows it: every code page 437 byte has a glyph
// from the installed font, a missing font is named with its package, text
// cells take their colours, blinking and the cursor follow the phase and
// shape, graphics lines are doubled, and the 4:3 scaling keeps a uniform
// area uniform and fits a window by whole multiples.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "frontend/pc_font.h"
#include "frontend/screen_picture.h"
#include "platform/video/ega_palette.h"

namespace {

std::unique_ptr<pc::PcFont> installed_font() {
  auto font = std::make_unique<pc::PcFont>();
  std::string err;
  if (!pc::pc_font_load(pc::UNIFONT_PATH, *font, err)) return nullptr;
  return font;
}

std::unique_ptr<pc::MachineState> text_machine() {
  auto st = std::make_unique<pc::MachineState>();
  for (int i = 0; i < pc::SCREEN_ROWS * pc::SCREEN_COLS; ++i) {
    st->video[2 * i] = ' ';
    st->video[2 * i + 1] = 0x07;
  }
  st->video_mode = 3;
  st->cursor_visible = 0;
  return st;
}

void put(pc::MachineState* st, int col, int row, uint8_t ch, uint8_t attr) {
  st->video[(row * pc::SCREEN_COLS + col) * 2] = ch;
  st->video[(row * pc::SCREEN_COLS + col) * 2 + 1] = attr;
}

TEST(ScreenFont, EveryCodePage437ByteHasItsOwnGlyph) {
  auto font = installed_font();
  if (!font) GTEST_SKIP() << pc::UNIFONT_PATH << " is not installed (Debian package unifont)";
  EXPECT_EQ(font->rows[0xDB], (std::array<uint8_t, 16>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  for (int r = 0; r < 16; ++r) EXPECT_EQ(font->rows[0xDF][r], r < 8 ? 0xFF : 0x00) << "upper half block row " << r;
  // Distinct glyphs: the 255 visible bytes except the pairs the PC itself
  // draws alike (0, 32 and 255 blank).
  std::set<std::array<uint8_t, 16>> shapes;
  for (int b = 1; b < 255; ++b)
    if (b != 32) shapes.insert(font->rows[b]);
  EXPECT_GE(shapes.size(), 250u);
  EXPECT_EQ(font->rows[0], font->rows[' ']);
}

TEST(ScreenFont, AMissingOrIncompleteFontNamesThePackage) {
  pc::PcFont font;
  std::string err;
  EXPECT_FALSE(pc::pc_font_load("/nonexistent/unifont.hex", font, err));
  EXPECT_NE(err.find("/nonexistent/unifont.hex"), std::string::npos) << err;
  EXPECT_NE(err.find("package unifont"), std::string::npos) << err;

  std::string path = ::testing::TempDir() + "/partial.hex";
  std::ofstream(path) << "0041:0000000018242442427E424242420000\n";
  err.clear();
  EXPECT_FALSE(pc::pc_font_load(path, font, err));
  EXPECT_NE(err.find("byte 0 "), std::string::npos) << err;
  EXPECT_NE(err.find("package unifont"), std::string::npos) << err;
}

TEST(ScreenPicture, TextCellsTakeForegroundBackgroundBlinkAndCursor) {
  auto font = installed_font();
  if (!font) GTEST_SKIP() << "unifont is not installed";
  auto st = text_machine();
  put(st.get(), 0, 0, 0xDB, 0x1E);   // full block, yellow on blue
  put(st.get(), 1, 0, ' ', 0x4F);    // blank, red background
  put(st.get(), 2, 0, 0xDB, 0x8A);   // blinking light green block
  st->cursor_col = 5;
  st->cursor_row = 2;
  st->cursor_visible = 1;
  put(st.get(), 5, 2, ' ', 0x0C);    // the cursor takes the cell's foreground
  auto pic = std::make_unique<pc::Picture>();

  const struct {
    const char* name;
    uint8_t start, end;
    pc::BlinkPhase phase;
    int first_line, last_line;  // -1: no cursor drawn
  } cases[] = {
      {"underline, visible phase", 6, 7, {true, true}, 14, 15},
      {"block, visible phase", 0, 7, {true, true}, 0, 15},
      {"underline, dark phase", 6, 7, {false, false}, -1, -1},
  };
  for (const auto& c : cases) {
    st->cursor_start = c.start;
    st->cursor_end = c.end;
    pc::picture_of_machine(st.get(), *font, c.phase, *pic);
    EXPECT_EQ(pic->px[3][3], 14) << c.name;
    EXPECT_EQ(pic->px[3][8 + 3], 4) << c.name;
    EXPECT_EQ(pic->px[3][16 + 3], c.phase.chars_on ? 10 : 0) << c.name;
    for (int line = 0; line < 16; ++line) {
      bool on = c.first_line >= 0 && line >= c.first_line && line <= c.last_line;
      EXPECT_EQ(pic->px[2 * 16 + line][5 * 8 + 4], on ? 12 : 0) << c.name << " line " << line;
    }
  }
  st->cursor_visible = 0;
  EXPECT_TRUE(pc::picture_blinks(st.get())) << "a blinking character";
  put(st.get(), 2, 0, 0xDB, 0x0A);
  EXPECT_FALSE(pc::picture_blinks(st.get()));
}

TEST(ScreenPicture, GraphicsShowsTheVisualPageWithEachLineDoubled) {
  pc::PcFont font;
  auto st = text_machine();
  st->video_mode = 0x0E;
  st->gfx_visual_page = 2;
  st->gfx_pages[2][7 * pc::GFX_WIDTH + 100] = 13;
  st->gfx_pages[0][7 * pc::GFX_WIDTH + 101] = 9;  // not the visual page
  auto pic = std::make_unique<pc::Picture>();
  pc::picture_of_machine(st.get(), font, {}, *pic);
  EXPECT_EQ(pic->px[14][100], 13);
  EXPECT_EQ(pic->px[15][100], 13);
  EXPECT_EQ(pic->px[13][100], 0);
  EXPECT_EQ(pic->px[14][101], 0);
  EXPECT_FALSE(pc::picture_blinks(st.get()));
}

TEST(ScreenPicture, FitUsesWholeMultiplesAndLetterboxes) {
  const struct {
    int w, h;
    pc::Rect want;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},     {1280, 960, {0, 0, 1280, 960}},  {1920, 1080, {320, 60, 1280, 960}},
      {1000, 1000, {180, 260, 640, 480}}, {400, 400, {0, 50, 400, 300}}, {800, 300, {200, 0, 400, 300}},
  };
  for (const auto& c : cases) {
    pc::Rect r = pc::picture_fit(c.w, c.h);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
    EXPECT_EQ(r.w * 3, r.h * 4) << "4:3 at " << c.w << "x" << c.h;
  }
}

// A dot fill (every other pixel of every other line) scales to the same
// pattern everywhere: each output column and row maps to one source pixel,
// so no column comes out as a stripe of another colour.
TEST(ScreenPicture, ScalingKeepsAUniformFillUniform) {
  auto pic = std::make_unique<pc::Picture>();
  for (int y = 0; y < pc::PICTURE_H; ++y)
    for (int x = 0; x < pc::PICTURE_W; ++x) pic->px[y][x] = uint8_t(((x + y) % 2) ? 15 : 1);
  for (int scale : {1, 2, 3}) {
    int w = pc::SHOWN_W * scale, h = pc::SHOWN_H * scale;
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    pc::picture_scale(*pic, out.data(), w, h, w);
    size_t white = 0;
    for (uint32_t c : out) {
      ASSERT_TRUE(c == pc::EGA_PALETTE[15] || c == pc::EGA_PALETTE[1]);
      white += c == pc::EGA_PALETTE[15];
    }
    double share = double(white) / double(out.size());
    EXPECT_NEAR(share, 0.5, 0.05) << "scale " << scale;
  }
}

}  // namespace
