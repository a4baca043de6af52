// Terminal key sequences to PC keys.
#include "frontend/key_decoder.h"

#include "platform/video/cp437.h"
#include "platform/devices/pc_keys.h"

namespace pc {
namespace {

constexpr uint16_t ESC_KEY = 0x011B;

// The keys that terminal sequences name, by the PC key table's names.
enum Named {
  UP = PC_UP, DOWN = PC_DOWN, LEFT = PC_LEFT, RIGHT = PC_RIGHT, HOME = PC_HOME, END = PC_END,
  PGUP = PC_PGUP, PGDN = PC_PGDN, INS = PC_INS, DEL = PC_DEL, F1 = PC_F1  // F1..F12 follow F1
};

// The xterm modifier parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl): the PC key
// table's modifier bits.
uint16_t named_key(int key, int modifier) { return pc_key_named(key, modifier > 1 ? modifier - 1 : 0); }

// The final letters that CSI and SS3 sequences share: cursor keys, Home,
// End and F1-F4. The key word, or -1 for another letter.
int letter_key(char f, int modifier) {
  switch (f) {
    case 'A': return named_key(UP, modifier);
    case 'B': return named_key(DOWN, modifier);
    case 'C': return named_key(RIGHT, modifier);
    case 'D': return named_key(LEFT, modifier);
    case 'H': return named_key(HOME, modifier);
    case 'F': return named_key(END, modifier);
    case 'P': case 'Q': case 'R': case 'S': return named_key(F1 + (f - 'P'), modifier);
    default: return -1;
  }
}

// Outcome of looking at the bytes from one position.
struct Step {
  enum { KEY, DROP, MORE } kind;
  size_t length = 0;  // bytes consumed (KEY, DROP)
  uint16_t word = 0;  // KEY
};

Step key(size_t length, uint16_t word) { return {Step::KEY, length, word}; }
Step drop(size_t length) { return {Step::DROP, length, 0}; }
Step more() { return {Step::MORE, 0, 0}; }

// An unfinished sequence longer than this is no key: it is dropped.
constexpr size_t MAX_SEQUENCE = 64;

// "ESC [ params final": the final byte with the first two numbers.
Step csi(const std::string& b, size_t i) {
  size_t p = i + 2;
  // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
  if (p < b.size() && b[p] == '[') {
    if (p + 1 >= b.size()) return more();
    char f = b[p + 1];
    if (f >= 'A' && f <= 'E') return key(4, named_key(F1 + (f - 'A'), 1));
    return drop(4);
  }
  int params[2] = {0, 0};
  int count = 0;
  bool private_marker = false;
  bool sub = false;  // after a ':' in a parameter
  for (size_t k = p;; ++k) {
    if (k >= b.size()) return more();
    unsigned char c = (unsigned char)b[k];
    if (c >= '0' && c <= '9') {
      if (!sub && count < 2 && params[count] < 10000) params[count] = params[count] * 10 + (c - '0');
    } else if (c == ':') {
      sub = true;  // a sub-parameter (an event type, ...): inside the sequence, not part of the number
    } else if (c == ';') {
      ++count;
      sub = false;
    } else if (c >= 0x3C && c <= 0x3F) {
      private_marker = true;  // mouse reports, replies to queries: no keys
    } else if (c >= 0x20 && c <= 0x2F) {
      private_marker = true;  // intermediate bytes: no key sequence uses them
    } else if (c >= 0x40 && c <= 0x7E) {
      size_t length = k - i + 1;
      // Longer than a reader keeps waiting for (MAX_SEQUENCE bytes and
      // its final byte): no key, however the bytes arrived.
      if (private_marker || length > MAX_SEQUENCE + 1) return drop(length);
      int modifier = count >= 1 ? params[1] : 1;
      if (int w = letter_key(char(c), modifier); w >= 0) return key(length, uint16_t(w));
      if (c == 'Z') return key(length, 0x0F00);  // Shift+Tab
      if (c != '~') return drop(length);
      switch (params[0]) {
        case 1: case 7: return key(length, named_key(HOME, modifier));
        case 2: return key(length, named_key(INS, modifier));
        case 3: return key(length, named_key(DEL, modifier));
        case 4: case 8: return key(length, named_key(END, modifier));
        case 5: return key(length, named_key(PGUP, modifier));
        case 6: return key(length, named_key(PGDN, modifier));
        case 11: case 12: case 13: case 14: case 15: return key(length, named_key(F1 + params[0] - 11, modifier));
        case 17: case 18: case 19: case 20: case 21: return key(length, named_key(F1 + 5 + params[0] - 17, modifier));
        case 23: case 24: return key(length, named_key(F1 + 10 + params[0] - 23, modifier));
        default: return drop(length);
      }
    } else {
      return drop(k - i);  // a control byte inside: the sequence is broken, the byte is a key of its own
    }
  }
}

// "ESC O final" (with an optional modifier digit before the final byte).
Step ss3(const std::string& b, size_t i) {
  size_t k = i + 2;
  int modifier = 1;
  if (k < b.size() && b[k] >= '1' && b[k] <= '9') modifier = b[k++] - '0';
  if (k >= b.size()) return more();
  size_t length = k - i + 1;
  char f = b[k];
  if (int w = letter_key(f, modifier); w >= 0) return key(length, uint16_t(w));
  if (f == 'M') return key(length, 0x1C0D);  // keypad Enter
  // The keypad in application mode: ESC O j .. ESC O y.
  static const char kKeypad[] = "*+,-./0123456789";
  if (f >= 'j' && f <= 'y') {
    uint16_t w = key_word_of_byte((unsigned char)kKeypad[f - 'j']);
    return w ? key(length, w) : drop(length);
  }
  return drop(length);
}

// One UTF-8 character: its code page 437 byte, typed as with Alt and the
// numeric pad (no scan code).
Step utf8(const std::string& b, size_t i) {
  unsigned char c = (unsigned char)b[i];
  size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0) return drop(1);
  char32_t u = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < len; ++k) {
    if (i + k >= b.size()) return more();
    unsigned char d = (unsigned char)b[i + k];
    if ((d & 0xC0) != 0x80) return drop(k);
    u = (u << 6) | (d & 0x3F);
  }
  int cp = unicode_to_cp437(u);
  if (cp <= 0) return drop(len);
  return key(len, uint16_t(cp));
}

Step step(const std::string& b, size_t i) {
  unsigned char c = (unsigned char)b[i];
  if (c >= 0x80) return utf8(b, i);
  if (c != 0x1B) {
    uint16_t w = key_word_of_byte(c);
    return w ? key(1, w) : drop(1);
  }
  if (i + 1 >= b.size()) return more();
  if (b[i + 1] == '[') return csi(b, i);
  if (b[i + 1] == 'O') return ss3(b, i);
  // Esc and a letter or digit in one burst is what terminals send for Alt
  // with that key.
  if (uint16_t w = pc_alt_key_of_ascii((unsigned char)b[i + 1])) return key(2, w);
  // Esc followed by anything else is the Esc key, and the next byte is a
  // key of its own.
  return key(1, ESC_KEY);
}

}  // namespace

uint16_t key_word_of_byte(unsigned char c) {
  if (c == 0) return 0x0300;    // Ctrl+2 (Ctrl+Space at a terminal): 0, then 3
  if (c == 127) return 0x0E08;  // the terminal's Backspace
  return pc_key_of_ascii(c);
}

void KeyDecoder::feed(const char* data, size_t n, std::vector<uint16_t>& out) {
  tail_.append(data, n);
  decode(false, out);
}

void KeyDecoder::timeout(std::vector<uint16_t>& out) { decode(true, out); }

void KeyDecoder::decode(bool final, std::vector<uint16_t>& out) {
  size_t i = 0;
  // The rest of an over-long sequence, up to its final byte, is dropped too.
  for (; skipping_ && i < tail_.size(); ++i) {
    unsigned char c = (unsigned char)tail_[i];
    if (c < 0x20 || c > 0x7E) skipping_ = false;
    if (!skipping_) break;
    if (c >= 0x40) skipping_ = false;
  }
  while (i < tail_.size()) {
    Step s = step(tail_, i);
    if (s.kind == Step::MORE) {
      if (!final && tail_.size() - i <= MAX_SEQUENCE) break;
      // Nothing more will come. Esc alone, or Esc and "[", was typed as
      // such; anything longer was a sequence cut short.
      size_t left = tail_.size() - i;
      if (left > MAX_SEQUENCE) skipping_ = tail_[i] == 0x1B && tail_[i + 1] == '[';
      if (tail_[i] == 0x1B && left == 2 && tail_[i + 1] == 'O') {
        out.push_back(pc_alt_key_of_ascii('O'));  // Esc O and nothing more: Alt+O, as any letter
      } else if (tail_[i] == 0x1B && left <= 2) {
        out.push_back(ESC_KEY);
        if (left == 2) {
          if (uint16_t w = key_word_of_byte((unsigned char)tail_[i + 1])) out.push_back(w);
        }
      }
      i = tail_.size();
      break;
    }
    if (s.kind == Step::KEY) out.push_back(s.word);
    i += s.length;
  }
  tail_.erase(0, i);
}

}  // namespace pc
