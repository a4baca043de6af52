// The key script of a run: the keys a person would type, as dospc --keys
// takes them, turned into BIOS key words and released in groups.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine_state.h"

namespace dospc {

struct KeyGroup {
  pc::ScriptGroupKind kind;
  uint64_t at_ms = 0;           // GROUP_AT_TIME only
  std::vector<uint16_t> keys;   // scan << 8 | character
};

struct KeyScript {
  std::vector<uint16_t> ahead;  // typed before the program starts
  std::vector<KeyGroup> groups; // in script order; empty groups left out
};

// Parses the script text (UTF-8). False with `err` naming the bad marker
// or character.
bool parse_key_script(const std::string& text, KeyScript& out, std::string& err);

// Puts the script into the machine: the typed-ahead keys into the keyboard
// ring, the groups into the state's script. False with `err` when the ring
// or the script area is too small.
bool install_key_script(const KeyScript& script, pc::MachineState* st, std::string& err);

// The BIOS key word a plain character (code page 437 byte) gives on a US
// keyboard; 0 as the scan code for characters no key types.
uint16_t key_word_of_char(unsigned char c);

}  // namespace dospc
