// PNG dumps of the four graphics pages (640x200, the 16 EGA colours).
#pragma once
#include <string>

#include "platform/machine/machine_state.h"

namespace pc {

// Writes one page as an 8-bit palette PNG. False with `err` when the file
// cannot be written or the launcher was built without libpng.
bool write_page_png(const pc::MachineState* st, int page, const std::string& path, std::string& err);

// After a run: when any page holds a picture, writes PREFIX.page0.png ...
// PREFIX.page3.png. Without libpng it writes nothing and says so in `err`
// while still returning true (the dumps are an extra, not the run's outcome).
bool write_graphics_dump(const pc::MachineState* st, const std::string& prefix, std::string& err);

}  // namespace pc
