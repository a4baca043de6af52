// Turns the bytes a terminal sends for key presses into PC keys: the BIOS
// word of each key (scan code << 8 | character; extended keys have
// character 0). Understands the escape sequences of xterm-style terminals,
// the Linux console and tmux.
//
// The decoder is greedy: it decodes every complete key in the bytes fed so
// far and keeps only an unfinished tail (an Esc that may start a sequence,
// a sequence cut short, part of a UTF-8 character). Whoever reads the
// terminal waits a little for the rest of that tail and, when nothing more
// comes, calls timeout(): a lone Esc then is the Esc key. Esc and a letter
// or digit that arrive together (within that wait) are Alt with that key.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// How long a lone Esc waits for the rest of a possible sequence.
constexpr int KEY_ESC_TIMEOUT_MS = 25;

class KeyDecoder {
 public:
  // Decodes `n` more bytes; the keys complete so far are appended to `out`.
  void feed(const char* data, size_t n, std::vector<uint16_t>& out);
  // True when the bytes fed end inside a possible sequence or character.
  bool pending() const { return !tail_.empty(); }
  // Nothing more came: an Esc alone is the Esc key, Esc O is Alt+O, Esc [
  // is two keys, a longer unfinished sequence or character is dropped.
  void timeout(std::vector<uint16_t>& out);

 private:
  void decode(bool final, std::vector<uint16_t>& out);
  std::string tail_;
  bool skipping_ = false;  // inside an over-long sequence, until its final byte
};

// The PC key of one byte a terminal sends for an ordinary key (control
// characters as Ctrl+letter, DEL as Backspace); 0 when there is none.
uint16_t key_word_of_byte(unsigned char c);

}  // namespace pc
