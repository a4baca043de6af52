// The 16 colours of the standard EGA palette, as the graphics pages number
// them (0-15), for whatever shows a page on the host: the launcher's PNG
// dumps and the terminal frontend.
#pragma once
#include <cstdint>

namespace pc {

// 0xRRGGBB of each colour number.
inline constexpr uint32_t EGA_PALETTE[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                             0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                             0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace pc
