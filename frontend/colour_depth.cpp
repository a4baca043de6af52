// Choosing the terminal's colour depth.
#include "frontend/colour_depth.h"

#include <cstring>

namespace pc {

// A choice that is none of the three named depths, not only "auto", goes on to the terminal tests.
ColourDepth colour_depth_choose(const std::string& choice, const char* colorterm, const char* term) {
  if (choice == "24bit") return COLOUR_24BIT;
  if (choice == "256") return COLOUR_256;
  if (choice == "16") return COLOUR_16;
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return COLOUR_24BIT;
  if (!term || !*term) return COLOUR_16;
  long colours = terminfo_colours(term);
  if (colours >= (1L << 24)) return COLOUR_24BIT;
  if (colours >= 256) return COLOUR_256;
  // Fewer than 256 colours, 88 for example, count as 16; only -1, no entry, goes on to the name
  // tests.
  if (colours >= 0) return COLOUR_16;
  size_t n = std::strlen(term);
  // The length test keeps the pointer from starting before a name shorter than seven characters.
  if (n >= 7 && std::strcmp(term + n - 7, "-direct") == 0) return COLOUR_24BIT;
  if (std::strstr(term, "256color")) return COLOUR_256;
  return COLOUR_16;
}

const char* colour_depth_name(ColourDepth d) {
  switch (d) {
    case COLOUR_24BIT: return "24bit";
    case COLOUR_256: return "256";
    default: return "16";
  }
}

}  // namespace pc
