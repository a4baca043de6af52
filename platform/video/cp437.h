// Code page 437: the characters of the PC's text screen.
#pragma once
#include <string>

namespace pc {

// The Unicode look-alike of a screen byte (0-31 as the PC shows them: ☺ ☻ ♥ ...).
char32_t cp437_to_unicode(unsigned char c);
// The same as UTF-8.
const char* cp437_to_utf8(unsigned char c);
// Appends `u` to `out` as UTF-8.
void utf8_append(std::string& out, char32_t u);
// A whole text of Unicode characters as UTF-8, and back.
std::string utf8_of(const std::u32string& text);
std::u32string utf32_of(const std::string& utf8);

// The screen byte whose look-alike is `u`, or -1.
int unicode_to_cp437(char32_t u);
// Converts UTF-8 text of look-alikes back to screen bytes; false on a
// character without a screen byte.
bool utf8_to_cp437(const std::string& utf8, std::string& out);

}  // namespace pc
