// How many colours the terminal can show for graphics: 24-bit, the 256 of
// xterm's palette, or the 16 of ANSI (the Linux console, serial terminals).
#pragma once
#include <string>

namespace pc {

enum ColourDepth { COLOUR_24BIT, COLOUR_256, COLOUR_16 };

// The depth for the terminal.colours setting `choice` ("24bit", "256",
// "16", or "auto"), the COLORTERM value and the TERM name (either may be
// null). auto: COLORTERM truecolor or 24bit gives 24-bit; else the
// terminfo entry of TERM decides (the RGB flag or 2^24 colours: 24-bit,
// 256 or more: 256, fewer: 16); without an entry, a TERM ending in -direct
// is 24-bit, one holding 256color 256, any other 16.
ColourDepth colour_depth_choose(const std::string& choice, const char* colorterm, const char* term);

// The colour count of TERM's terminfo entry, 1 << 24 for one with the RGB
// flag; -1 when there is no entry (or no terminfo in this build).
long terminfo_colours(const char* term);

const char* colour_depth_name(ColourDepth d);

}  // namespace pc
