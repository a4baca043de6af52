// The sixel picture: the terminal's answer is read for attribute 4, keys
// typed meanwhile are kept, the image decodes to the page's pixels at the
// size it names, and an unchanged page sends nothing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/sixel_renderer.h"
#include "platform/video/ega_palette.h"

namespace {

// A decoder for what the encoder writes: raster attributes, colour
// definitions in percent, colour selection, sixels with repeats, $ and -.
struct Decoded {
  // Both stay 0 until the raster attributes are read, which also size px; a sixel painted before
  // that fails the bounds check.
  int w = 0, h = 0;
  std::vector<int> px;  // colour register of each pixel, -1 none
  uint32_t rgb[16] = {};
};

// Succeeds only on reaching the string terminator, ESC and a backslash. An unknown byte, a pixel
// outside the named size or a missing terminator makes it fail.
bool decode(const std::string& s, Decoded& d) {
  size_t i = s.find("\x1bP");
  if (i == std::string::npos) return false;
  i = s.find('q', i);
  if (i == std::string::npos) return false;
  ++i;
  int colour = 0, x = 0, band = 0;
  // Stops on the first byte that is not a digit and gives 0 if there was none, so callers step
  // over each separator themselves.
  auto number = [&](size_t& k) {
    int n = 0;
    while (k < s.size() && std::isdigit((unsigned char)s[k])) n = n * 10 + (s[k++] - '0');
    return n;
  };
  while (i < s.size()) {
    char c = s[i];
    if (c == '\x1b') return s.compare(i, 2, "\x1b\\") == 0;
    if (c == '"') {
      ++i;
      // The first two numbers are the pixel aspect ratio, which is skipped: in "1;1;640;480 only
      // 640 and 480 are kept.
      number(i), ++i, number(i), ++i;
      d.w = number(i), ++i;
      d.h = number(i);
      // With -1 as the start value, a pixel the encoder never paints differs from every page
      // colour and is counted as bad later.
      d.px.assign(size_t(d.w * d.h), -1);
    } else if (c == '#') {
      ++i;
      colour = number(i);
      // "#5" alone selects register 5, while "#5;2;100;0;0" also defines it, here as pure red.
      if (i < s.size() && s[i] == ';') {
        ++i;
        int kind = number(i);
        ++i;
        int r = number(i);
        ++i;
        int g = number(i);
        ++i;
        int b = number(i);
        if (kind != 2 || colour > 15) return false;
        // Adding 50 before dividing rounds to the nearest value: 67 percent gives (17085 + 50) /
        // 100 = 171.
        d.rgb[colour] = uint32_t((r * 255 + 50) / 100) << 16 | uint32_t((g * 255 + 50) / 100) << 8 | uint32_t((b * 255 + 50) / 100);
      }
    } else if (c == '!' || (c >= 63 && c <= 126)) {
      int count = 1;
      if (c == '!') {
        ++i;
        count = number(i);
        // The sixel to repeat follows the digits, so "!10~" paints ten columns of "~".
        c = s[i];
      }
      ++i;
      for (int k = 0; k < count; ++k, ++x)
        for (int bit = 0; bit < 6; ++bit)
          if (((c - 63) >> bit) & 1) {
            // Bit 0 is the top row of a band: "A" is 65 - 63 = 2, bit 1, which in band 2 is row
            // 13.
            int y = band * 6 + bit;
            if (x >= d.w || y >= d.h) return false;
            d.px[size_t(y * d.w + x)] = colour;
          }
    } else if (c == '$') {
      // Returns to the left edge of the same band, so another colour can be laid over it; "-"
      // moves down six rows instead.
      x = 0, ++i;
    } else if (c == '-') {
      x = 0, ++band, ++i;
    } else {
      return false;
    }
  }
  return false;
}

TEST(Sixel, TheAnswerNamesSixelByAttributeFour) {
  // The 4 must be a whole parameter, in any place: 14 and 44 contain the digit but do not count.
  const struct {
    const char* reply;
    bool sixel;
  } cases[] = {
      {"\x1b[?62;4;6;22c", true}, {"\x1b[?63;1;2;4c", true}, {"\x1b[?4c", true},
      {"\x1b[?1;2c", false},      {"\x1b[?62;14;22c", false}, {"\x1b[?64;44c", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::sixel_in_reply(c.reply), c.sixel) << c.reply + 1;
}

TEST(Sixel, TheProbeKeepsKeysTypedAroundTheAnswer) {
  const struct {
    const char* sent;
    bool sixel;
    const char* other;
  } cases[] = {
      {"ab\x1b[?62;4;22cxy", true, "abxy"},
      {"\x1b[?1;2c", false, ""},
      {"q", false, "q"},  // no answer: the bytes are keys
  };
  for (const auto& c : cases) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // The answer is queued before the probe runs, so the test needs no second thread to play the
    // terminal.
    ASSERT_EQ(write(sv[1], c.sent, std::strlen(c.sent)), ssize_t(std::strlen(c.sent)));
    std::string other;
    EXPECT_EQ(pc::sixel_probe(sv[0], sv[0], 100, other), c.sixel) << c.other;
    EXPECT_EQ(other, c.other);
    char query[8] = {};
    // Exactly three bytes are expected, and the zeroed buffer ends them as a string for the
    // comparison.
    EXPECT_EQ(read(sv[1], query, sizeof query), 3);
    EXPECT_STREQ(query, "\x1b[c");
    close(sv[0]);
    close(sv[1]);
  }
}

TEST(Sixel, FitIsFourToThreeAndLeavesTheLastRow) {
  const struct {
    int w, h, cell_h, want_w, want_h;
  } cases[] = {
      {600, 520, 13, 600, 450}, {800, 500, 20, 640, 480}, {1920, 1080, 24, 1280, 960}, {1300, 1000, 20, 1280, 960},
  };
  // One cell row is taken off the height first: 500 - 20 leaves 480, hence 640x480. At 1920x1080
  // the 1056 rows left still give 1280x960, a whole multiple, while a width of 600 is below 640
  // and is scaled down to 600x450.
  for (const auto& c : cases) {
    pc::SixelSize s = pc::sixel_fit(c.w, c.h, c.cell_h);
    EXPECT_EQ(s.w, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(s.h, c.want_h) << c.w << "x" << c.h;
  }
}

TEST(Sixel, TheImageDecodesToThePagesPixels) {
  std::vector<uint8_t> page(size_t(pc::GFX_WIDTH * pc::GFX_HEIGHT));
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  uint32_t seed = 7;
  for (int y = 0; y < pc::GFX_HEIGHT; ++y)
    for (int x = 0; x < pc::GFX_WIDTH; ++x) {
      seed = seed * 1103515245 + 12345;
      // Areas, lines and noise: runs of every length.
      int c = (x / 40 + y / 25) % 16;
      if (y % 17 == 0) c = 15;
      if ((seed >> 16) % 11 == 0) c = int((seed >> 8) % 16);
      page[size_t(y * pc::GFX_WIDTH + x)] = uint8_t(c);
    }
  // A height of 241 is 40 bands of six and one row more, so the last band may use only its top
  // bit.
  for (auto [w, h] : {std::pair{640, 480}, std::pair{600, 450}, std::pair{1280, 960}, std::pair{320, 241}}) {
    std::string out;
    pc::sixel_encode_page(page.data(), w, h, out);
    Decoded d;
    ASSERT_TRUE(decode(out, d)) << w << "x" << h;
    // The size must match before the pixels are compared, because the loop below indexes d.px by w
    // and h.
    ASSERT_EQ(d.w, w);
    ASSERT_EQ(d.h, h);
    // Sixel colours are in percent: each channel within one step of 255/100.
    for (int c = 0; c < 16; ++c)
      for (int shift : {16, 8, 0})
        EXPECT_NEAR(int((d.rgb[c] >> shift) & 0xFF), int((pc::EGA_PALETTE[c] >> shift) & 0xFF), 2) << "colour " << c;
    int bad = 0;
    // Each output pixel must equal the source pixel found by scaling its position back and
    // rounding down, so the encoder has to round the same way.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        bad += d.px[size_t(y * w + x)] != page[size_t(y * pc::GFX_HEIGHT / h * pc::GFX_WIDTH + x * pc::GFX_WIDTH / w)];
    EXPECT_EQ(bad, 0) << w << "x" << h;
  }
}

TEST(Sixel, OnlyAChangedPageOrSizeIsSent) {
  std::vector<uint8_t> page(size_t(pc::GFX_WIDTH * pc::GFX_HEIGHT), 1);
  auto sh = std::make_unique<pc::GfxShadow>();
  // After the reset the shadow matches no page, so the first frame is sent in full.
  pc::gfx_shadow_reset(*sh);
  std::string out;
  pc::render_sixel_frame(page.data(), {640, 480}, *sh, out);
  EXPECT_NE(out.find("\x1bP"), std::string::npos);
  out.clear();
  pc::render_sixel_frame(page.data(), {640, 480}, *sh, out);
  EXPECT_EQ(out, "") << "the same page again";
  // The shadow holds what was last sent, so a single differing pixel is enough to send the image
  // again.
  page[12345] = 4;
  pc::render_sixel_frame(page.data(), {640, 480}, *sh, out);
  EXPECT_NE(out.find("\x1bP"), std::string::npos) << "one pixel changed";
  out.clear();
  // The page is the one just sent; only the size differs, and the raster attributes must name the
  // new one.
  pc::render_sixel_frame(page.data(), {1280, 960}, *sh, out);
  EXPECT_NE(out.find("\"1;1;1280;960"), std::string::npos) << "a new size";
}

}  // namespace
