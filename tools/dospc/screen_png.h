// FILE.png beside the screen dump: the screen as the window shows it.
#pragma once
#include <string>

#include "platform/machine/machine_state.h"

namespace dospc {

// Writes the text screen drawn with the font (blinking things in their
// visible phase), or the visual graphics page at 4:3, 640x480. False with
// `err` (no font, no libpng, not writable); the dump is an extra, so the
// caller only reports it.
bool write_screen_png(const pc::MachineState* st, const std::string& path, std::string& err);

}  // namespace dospc
