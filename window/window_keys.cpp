/*
 * Turns SDL key presses and typed text into BIOS key words, scan code in the high byte and
 * character in the low. A press is tried as a named key, then as an editing key, then as a Ctrl or
 * Alt combination; what remains is left to the text path, which looks up each decoded character.
 * No state is kept between calls.
 */
#include "window/window_keys.h"

#include "platform/devices/pc_keys.h"
#include "platform/video/cp437.h"

namespace dospc {
namespace {

int modifiers_of(uint16_t mod) {
  int m = 0;
  if (mod & KMOD_SHIFT) m |= pc::PC_MOD_SHIFT;
  if (mod & KMOD_CTRL) m |= pc::PC_MOD_CTRL;
  if (mod & KMOD_LALT) m |= pc::PC_MOD_ALT;  // right Alt is AltGr on many layouts: it types
  return m;
}

int named_of(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP: return pc::PC_UP;
    case SDLK_DOWN: return pc::PC_DOWN;
    case SDLK_LEFT: return pc::PC_LEFT;
    case SDLK_RIGHT: return pc::PC_RIGHT;
    case SDLK_HOME: return pc::PC_HOME;
    case SDLK_END: return pc::PC_END;
    case SDLK_PAGEUP: return pc::PC_PGUP;
    case SDLK_PAGEDOWN: return pc::PC_PGDN;
    case SDLK_INSERT: return pc::PC_INS;
    case SDLK_DELETE: return pc::PC_DEL;
    default: break;
  }
  // Needs F1 to F12 to be consecutive in both enumerations: SDLK_F5 gives PC_F1 + 4.
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return pc::PC_F1 + int(sym - SDLK_F1);
  return -1;
}

}  // namespace

uint16_t pc_key_of_sdl(SDL_Keycode sym, uint16_t mod) {
  int m = modifiers_of(mod);
  if (int named = named_of(sym); named >= 0) return pc::pc_key_named(named, m);
  switch (sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return (m & pc::PC_MOD_CTRL) ? 0x1C0A : 0x1C0D;
    case SDLK_ESCAPE: return 0x011B;
    case SDLK_BACKSPACE: return (m & pc::PC_MOD_CTRL) ? 0x0E7F : 0x0E08;
    case SDLK_TAB: return (m & pc::PC_MOD_SHIFT) ? 0x0F00 : 0x0F09;
    default: break;
  }
  if (sym >= 0x20 && sym < 0x7F) {
    unsigned char c = (unsigned char)sym;
    if (m & pc::PC_MOD_CTRL) {
      // SDL reports letters in lower case even with Shift held, so Ctrl+C gives 'c' - 'a' + 1 = 3.
      if (c >= 'a' && c <= 'z') return pc::pc_key_of_ascii((unsigned char)(c - 'a' + 1));
      switch (c) {
        case '[': return 0x1A1B;  // Ctrl+[ is Esc's character on the [ key
        case '\\': return pc::pc_key_of_ascii(28);
        case ']': return pc::pc_key_of_ascii(29);
        case '6': return pc::pc_key_of_ascii(30);
        case '-': return pc::pc_key_of_ascii(31);
        default: return 0;
      }
    }
    // Reached only without Ctrl, which wins when both are held.
    if (m & pc::PC_MOD_ALT) return pc::pc_alt_key_of_ascii(c);
  }
  return 0;  // a character: it comes as text
}

void pc_keys_of_text(const char* utf8, std::vector<uint16_t>& out) {
  for (char32_t u : pc::utf32_of(utf8)) {
    if (u >= 0x20 && u < 0x7F) {
      out.push_back(pc::pc_key_of_ascii((unsigned char)u));
    } else if (int b = pc::unicode_to_cp437(u); b > 0) {
      // The scan code byte stays 0: é is 0x82 in code page 437, giving 0x0082. Characters without
      // a positive code are dropped.
      out.push_back(uint16_t(b));  // as typed with Alt and the numeric pad
    }
  }
}

}  // namespace dospc
