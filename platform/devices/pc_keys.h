// The keys of a US-layout PC keyboard: which key types each ASCII character.
// Shared by everything that turns typed text into the BIOS key words a PC
// keyboard delivers (the terminal frontend, the launcher's key scripts).
#pragma once
#include <cstdint>

namespace pc {

// The BIOS key word (scan code << 8 | character) that the key typing the
// ASCII byte `c` gives on a US keyboard: printable characters (with or
// without Shift), Backspace 8, Tab 9, Enter 13, Esc 27, Ctrl+Enter 10, and
// the other control characters as Ctrl with their letter or punctuation
// key. 0 for the bytes that have no one such key (0, 127, 128-255): callers
// decide what those are.
uint16_t pc_key_of_ascii(unsigned char c);

// The key word of Alt with the key of a letter (either case) or a digit:
// character 0 and the Alt scan code (the letter key's own; Alt+1 .. Alt+0
// are 78h .. 81h). 0 for other bytes.
uint16_t pc_alt_key_of_ascii(unsigned char c);

}  // namespace pc
