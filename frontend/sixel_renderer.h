// The visual graphics page as a sixel image, for terminals that show
// pixels (xterm -ti vt340, mlterm, foot, WezTerm, tmux built with sixel):
// the page at 4:3 as large as the terminal's pixels allow, drawn from the
// top-left corner, in the 16 EGA colours. Whether a terminal has sixel it
// says in its answer to the device-attributes query (attribute 4).
#pragma once
#include <cstdint>
#include <string>

#include "frontend/gfx_renderer.h"

namespace pc {

// display.sixel: auto asks the terminal; on and off decide without asking.
enum class SixelChoice { AUTO, ON, OFF };
SixelChoice sixel_choice_of(const std::string& setting);

// Whether a primary device-attributes reply ("ESC [ ? 62 ; 4 ; 22 c") names
// sixel graphics (attribute 4).
bool sixel_in_reply(const std::string& reply);

// Asks the terminal (ESC [ c) and waits up to `timeout_ms` for the reply.
// Bytes that came before or after it (keys typed meanwhile) are left in
// `other`, in order. False when the reply lacks sixel or never came.
bool sixel_probe(int in_fd, int out_fd, int timeout_ms, std::string& other);

// Whether this run draws graphics as sixel: `choice`, and for auto the
// terminal's answer, asked once a run (the answer is handed to the programs
// started later in DOSPC_SIXEL). Keys that came with the answer are left
// in `other`.
bool sixel_decide(SixelChoice choice, int in_fd, int out_fd, std::string& other);

// The picture's size in pixels for a terminal area of px_w x px_h pixels
// whose cells are cell_h pixels high: 4:3, whole multiples of 640x480 when
// they fit, leaving the last text row free (so the image never scrolls).
struct SixelSize {
  int w, h;
};
SixelSize sixel_fit(int px_w, int px_h, int cell_h);

// Appends a sixel image (DCS q ... ST) of the page scaled to w x h pixels
// (nearest pixel, each page line twice as high as wide at 4:3), 1:1 pixel
// aspect, the 16 EGA colours as its colour registers.
void sixel_encode_page(const uint8_t* page, int w, int h, std::string& out);

// Appends what shows `page` at the top-left of the terminal when it
// differs from the shadow's page or the size changed; nothing otherwise.
void render_sixel_frame(const uint8_t* page, SixelSize size, GfxShadow& shadow, std::string& out);

}  // namespace pc
