// Code page 437: the characters of the PC's text screen.
#pragma once
#include <string>

namespace pc {

// The Unicode look-alike of a screen byte (0-31 as the PC shows them: ☺ ☻ ♥ ...).
char32_t cp437_to_unicode(unsigned char c);
// The same as UTF-8.
const char* cp437_to_utf8(unsigned char c);
// The screen byte whose look-alike is `u`, or -1.
int unicode_to_cp437(char32_t u);
// Converts UTF-8 text of look-alikes back to screen bytes; false on a
// character without a screen byte.
bool utf8_to_cp437(const std::string& utf8, std::string& out);

}  // namespace pc
