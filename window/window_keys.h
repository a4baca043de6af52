// SDL key events to the PC's BIOS key words, through the same US layout
// and named-key table as the terminal and the key scripts (pc_keys.h).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dospc {

// The PC key of a key press, 0 when the press is left to the text input
// event (a key that types a character without Ctrl or Alt) or has none.
uint16_t pc_key_of_sdl(SDL_Keycode sym, uint16_t mod);
// The PC keys of text typed (UTF-8). The text of a press that
// pc_key_of_sdl made a key of its own (Ctrl or Alt held) is not typed
// again: the caller skips the text event that follows such a press.
void pc_keys_of_text(const char* utf8, std::vector<uint16_t>& out);

}  // namespace dospc
