// Names of the leave key's chords.
#include "platform/devices/leave_key.h"

#include <cctype>

#include "platform/devices/pc_keys.h"

namespace pc {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

}  // namespace

bool leave_key_parse(const std::string& name, uint16_t* word, std::string& err) {
  std::string n = lower(name);
  uint16_t w = 0;
  bool ok = false;
  if (n == "none") {
    ok = true;
  } else if (n.size() == 6 && n.compare(0, 5, "ctrl+") == 0) {
    unsigned char c = (unsigned char)n[5];
    // Ctrl+H, I, M and [ are the bytes of Backspace, Tab, Enter and Esc:
    // the terminal cannot tell them apart, so they would take those keys.
    if (c >= 'a' && c <= 'z' && c != 'h' && c != 'i' && c != 'm') w = pc_key_of_ascii((unsigned char)(c - 'a' + 1));
    if (c == '\\' || c == ']' || c == '^' || c == '_') w = pc_key_of_ascii((unsigned char)(c & 0x1F));
    ok = w != 0;
  } else if (n.size() == 5 && n.compare(0, 4, "alt+") == 0) {
    w = pc_alt_key_of_ascii((unsigned char)n[4]);
    ok = w != 0;
  }
  if (!ok) {
    err = "terminal.leave_key must be none, ctrl+LETTER (not h, i, m), ctrl+] ctrl+\\ ctrl+^ ctrl+_, alt+LETTER or "
          "alt+DIGIT, got '" + name + "'";
    return false;
  }
  if (word) *word = w;
  return true;
}

}  // namespace pc
