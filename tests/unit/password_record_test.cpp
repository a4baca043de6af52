// The record scrambler: its own inverse on every byte, closed on 32..127,
// and the fixed pairs that the boot controller and old records rely on.
#include <gtest/gtest.h>

#include "common/password_record.h"

namespace {

TEST(PasswordRecord, ScramblingTwiceGivesEveryByteBack) {
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(password_scramble_byte(password_scramble_byte((unsigned char)c)), c) << c;
}

TEST(PasswordRecord, MapsThePrintableRangeOntoItselfOneToOne) {
  bool seen[256] = {};
  for (int c = 32; c <= 127; ++c) {
    int s = password_scramble_byte((unsigned char)c);
    EXPECT_GE(s, 32) << c;
    EXPECT_LE(s, 127) << c;
    EXPECT_FALSE(seen[s]) << c;
    seen[s] = true;
  }
}

TEST(PasswordRecord, TableCornersAndPassThrough) {
  struct Case { int in, out; };
  const Case cases[] = {
      {32, 127}, {127, 32}, {33, 126}, {126, 33}, {79, 80}, {80, 79},
      {'A', '^'}, {'a', '>'}, {'0', 'o'},
      // outside 32..127 nothing changes
      {0, 0}, {31, 31}, {128, 128}, {200, 200}, {255, 255},
  };
  for (const Case& k : cases) EXPECT_EQ(password_scramble_byte((unsigned char)k.in), k.out) << k.in;
}

TEST(PasswordRecord, NoPrintableByteIsItsOwnImage) {
  // a fixed point would store that character in clear
  for (int c = 32; c <= 127; ++c) EXPECT_NE(password_scramble_byte((unsigned char)c), c) << c;
}

}  // namespace
