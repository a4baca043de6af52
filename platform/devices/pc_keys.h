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

// The keys without a character, and their BIOS words plain and with one of
// Shift, Ctrl, Alt (Ctrl before Alt before Shift when several are held).
enum PcNamedKey {
  PC_UP, PC_DOWN, PC_LEFT, PC_RIGHT, PC_HOME, PC_END, PC_PGUP, PC_PGDN, PC_INS, PC_DEL,
  PC_F1  // F1..F12 follow: PC_F1 + n - 1
};
enum PcModifier { PC_MOD_SHIFT = 1, PC_MOD_ALT = 2, PC_MOD_CTRL = 4 };
uint16_t pc_key_named(int key, int modifiers);

}  // namespace pc
