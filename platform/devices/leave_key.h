// The host key that leaves a run: a chord the terminal frontend keeps for
// itself instead of passing it to the program (terminal.leave_key).
#pragma once
#include <cstdint>
#include <string>

namespace pc {

// The BIOS key word of a chord named as in machine.ini: "ctrl+]" (the
// default), "ctrl+LETTER" or "ctrl+\" "ctrl+^" "ctrl+_", "alt+LETTER" or
// "alt+DIGIT" (letters without case), or "none" (word 0: no leave key).
// False, with the reason in `err`, for any other name, and for the Ctrl
// chords a terminal sends as the same byte as Backspace, Tab, Enter or Esc.
bool leave_key_parse(const std::string& name, uint16_t* word, std::string& err);

}  // namespace pc
