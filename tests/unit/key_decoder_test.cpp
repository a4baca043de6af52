// Terminal bytes to PC keys: the sequences of xterm-style terminals, the
// Linux console and tmux, the lone Esc, control keys, typed UTF-8, and what
// is dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/key_decoder.h"
#include "platform/devices/pc_keys.h"

namespace {

using Keys = std::vector<uint16_t>;

// Everything at once, then the Esc timeout (nothing more came).
Keys decode(const std::string& bytes) {
  pc::KeyDecoder d;
  Keys out;
  d.feed(bytes.data(), bytes.size(), out);
  d.timeout(out);
  return out;
}

// One byte a read, as a slow line delivers them, with no timeout between.
Keys decode_bytewise(const std::string& bytes) {
  pc::KeyDecoder d;
  Keys out;
  for (char c : bytes) d.feed(&c, 1, out);
  d.timeout(out);
  return out;
}

struct Case {
  const char* what;
  std::string bytes;
  Keys keys;
};

const Case kSequences[] = {
    // xterm, VTE and tmux
    {"F1-F4 (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F5-F8", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {0x3F00, 0x4000, 0x4100, 0x4200}},
    {"F9-F12", "\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {0x4300, 0x4400, 0x8500, 0x8600}},
    {"cursor keys", "\x1b[A\x1b[B\x1b[D\x1b[C", {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"cursor keys, application mode", "\x1bOA\x1bOB\x1bOD\x1bOC", {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"Home End (xterm)", "\x1b[H\x1b[F\x1bOH\x1bOF", {0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"Home End (tmux, vt220)", "\x1b[1~\x1b[4~", {0x4700, 0x4F00}},
    {"Home End (rxvt)", "\x1b[7~\x1b[8~", {0x4700, 0x4F00}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
    {"Shift+F1, Ctrl+F5, Alt+F12", "\x1b[1;2P\x1b[15;5~\x1b[24;3~", {0x5400, 0x6200, 0x8C00}},
    {"Ctrl+Left, Ctrl+Home, Alt+Up", "\x1b[1;5D\x1b[1;5H\x1b[1;3A", {0x7300, 0x7700, 0x9800}},
    {"Shift+Up is Up", "\x1b[1;2A", {0x4800}},
    {"Shift+Tab", "\x1b[Z", {0x0F00}},
    {"keypad Enter", "\x1bOM", {0x1C0D}},
    // the Linux console
    {"Linux F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    // single bytes
    {"Enter Tab Backspace(DEL) Backspace(BS)", "\r\t\x7f\b", {0x1C0D, 0x0F09, 0x0E08, 0x0E08}},
    {"Ctrl+C Ctrl+Z Ctrl+S Ctrl+\\ arrive as keys", "\x03\x1a\x13\x1c", {0x2E03, 0x2C1A, 0x1F13, 0x2B1C}},
    {"Ctrl+Q and Ctrl+A", "\x11\x01", {0x1011, 0x1E01}},
    {"printable keys with their scan codes", "aZ5 ~", {0x1E61, 0x2C5A, 0x0635, 0x3920, 0x297E}},
    {"typed UTF-8: code page 437 bytes", "\xc3\xa4\xc3\x9f\xe2\x96\x91", {0x0084, 0x00E1, 0x00B0}},
    // Esc
    {"a lone Esc", "\x1b", {0x011B}},
    {"Esc Esc", "\x1b\x1b", {0x011B, 0x011B}},
    {"Esc and a letter together: Alt with it", "\x1bx\x1bX\x1bq", {0x2D00, 0x2D00, 0x1000}},
    {"Esc and a digit together: Alt+1 .. Alt+0", "\x1b" "1\x1b" "9\x1b" "0", {0x7800, 0x8000, 0x8100}},
    {"Esc O and nothing after: Alt+O", "\x1bO", {0x1800}},
    {"Esc then punctuation: two keys", "\x1b;", {0x011B, 0x273B}},
    {"Esc then [ with nothing after", "\x1b[", {0x011B, 0x1A5B}},
    {"Esc before a sequence", "\x1b\x1b[A", {0x011B, 0x4800}},
    {"keys around a sequence", "a\x1b[Bb", {0x1E61, 0x5000, 0x3062}},
    // dropped
    {"unknown CSI final", "\x1b[99z", {}},
    {"unknown tilde number", "\x1b[99~x", {0x2D78}},
    {"focus and mouse reports", "\x1b[I\x1b[O\x1b[<0;10;5M", {}},
    {"bracketed paste markers (text kept)", "\x1b[200~hi\x1b[201~", {0x2368, 0x1769}},
    {"sub-parameters stay inside their sequence: Ctrl+Up, Alt+Home", "\x1b[1;5:1A\x1b[1:2;3:1~x", {0x8D00, 0x9700, 0x2D78}},
    {"unknown SS3", "\x1bOz", {}},
    {"a cut-off sequence", "\x1b[1;5", {}},
    {"broken UTF-8", "\xc3(\xff", {0x0A28}},
    {"a character without a code page 437 byte", "\xe2\x82\xac!", {0x0221}},
};

TEST(KeyDecoder, DecodesEveryKnownSequenceAndDropsTheRest) {
  for (const Case& c : kSequences) {
    EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
    EXPECT_EQ(decode_bytewise(c.bytes), c.keys) << c.what << " (one byte a read)";
  }
}

// A reader gives up on a sequence after 64 bytes and a final byte; one that
// long is no key even when it arrives whole, so that the keys never depend
// on how the bytes were cut into reads.
TEST(KeyDecoder, AnOverlongSequenceIsNoKeyWholeOrCut) {
  for (size_t digits : {size_t(60), size_t(63), size_t(64), size_t(100)}) {
    std::string seq = "\x1b[" + std::string(digits, '1') + "A" + "x";
    Keys want = digits + 3 <= 65 ? Keys{0x4800, 0x2D78} : Keys{0x2D78};
    EXPECT_EQ(decode(seq), want) << digits;
    EXPECT_EQ(decode_bytewise(seq), want) << digits;
  }
}

TEST(KeyDecoder, WaitsOnlyWhenTheBytesEndInsideAPossibleSequence) {
  const struct {
    std::string bytes;
    bool pending;
    Keys before_timeout;
  } cases[] = {
      {"abc", false, {0x1E61, 0x3062, 0x2E63}},
      {"\x1b[A", false, {0x4800}},
      {"a\x1b", true, {0x1E61}},
      {"\x1b[", true, {}},
      {"\x1b[15", true, {}},
      {"\x1bO", true, {}},
      {"\xe2\x96", true, {}},
      {"\x1bx", false, {0x2D00}},
  };
  for (const auto& c : cases) {
    pc::KeyDecoder d;
    Keys out;
    d.feed(c.bytes.data(), c.bytes.size(), out);
    EXPECT_EQ(d.pending(), c.pending) << c.bytes;
    EXPECT_EQ(out, c.before_timeout) << c.bytes;
  }
}

TEST(KeyDecoder, TheRestOfASequenceCompletesItAfterAPause) {
  pc::KeyDecoder d;
  Keys out;
  d.feed("\x1b[2", 3, out);
  EXPECT_TRUE(out.empty());
  d.feed("4~", 2, out);
  EXPECT_EQ(out, Keys{0x8600});
  EXPECT_FALSE(d.pending());
}

// The letter comes after the Esc timeout: the Esc key, then the letter, as
// a person typed them.
TEST(KeyDecoder, EscAndALetterAfterTheTimeoutAreTwoKeys) {
  pc::KeyDecoder d;
  Keys out;
  d.feed("\x1b", 1, out);
  EXPECT_TRUE(d.pending());
  d.timeout(out);
  d.feed("x", 1, out);
  EXPECT_EQ(out, (Keys{0x011B, 0x2D78}));
}

TEST(KeyDecoder, AnEndlessSequenceIsDroppedNotHeld) {
  pc::KeyDecoder d;
  Keys out;
  std::string junk = "\x1b[" + std::string(100, '1');
  d.feed(junk.data(), junk.size(), out);
  EXPECT_FALSE(d.pending());
  d.feed("~q", 2, out);
  EXPECT_EQ(out, Keys{0x1071});
}

// The US layout: a character and its shifted partner come from one key,
// and no two keys share a scan code.
TEST(PcKeys, EachKeyOfTheUsLayoutTypesItsPairAndNoOther) {
  const std::string pairs[] = {
      "`~", "1!", "2@", "3#", "4$", "5%", "6^", "7&", "8*", "9(", "0)", "-_", "=+", "qQ", "wW", "eE",
      "rR", "tT", "yY", "uU", "iI", "oO", "pP", "[{", "]}", "\\|", "aA", "sS", "dD", "fF", "gG", "hH",
      "jJ", "kK", "lL", ";:", "'\"", "zZ", "xX", "cC", "vV", "bB", "nN", "mM", ",<", ".>", "/?", "  ",
  };
  const int kFirstRow[] = {0x29, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
  std::vector<int> seen(256, 0);
  int n = 0;
  for (const std::string& p : pairs) {
    ASSERT_EQ(p.size(), 2u) << p;
    uint16_t plain = pc::pc_key_of_ascii((unsigned char)p[0]), shifted = pc::pc_key_of_ascii((unsigned char)p[1]);
    EXPECT_EQ(plain & 0xFF, (unsigned char)p[0]) << p;
    EXPECT_EQ(shifted & 0xFF, (unsigned char)p[1]) << p;
    EXPECT_EQ(plain >> 8, shifted >> 8) << p << ": one key";
    if (p[0] != p[1]) {
      EXPECT_EQ(++seen[plain >> 8], 1) << p << ": scan code " << (plain >> 8) << " taken twice";
    }
    if (n < 13) {
      EXPECT_EQ(plain >> 8, kFirstRow[n]) << p << ": the number row";
    }
    ++n;
  }
  EXPECT_EQ(pc::pc_key_of_ascii(' '), 0x3920);
  // Control characters: their own keys, else Ctrl with the letter.
  EXPECT_EQ(pc::pc_key_of_ascii(3), 0x2E03);
  EXPECT_EQ(pc::pc_key_of_ascii(8), 0x0E08);
  EXPECT_EQ(pc::pc_key_of_ascii(27), 0x011B);
  for (unsigned c : {0u, 127u, 128u, 255u}) EXPECT_EQ(pc::pc_key_of_ascii((unsigned char)c), 0) << c;
}

}  // namespace
