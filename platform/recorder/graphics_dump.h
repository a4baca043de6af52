// PNG dumps of the four graphics pages (640x200, the 16 EGA colours).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/machine/machine_state.h"

namespace pc {

// Writes a w x h picture of EGA colour numbers (0-15) as an 8-bit palette
// PNG; `row(y)` gives the w colour numbers of line y. False with `err` when
// the file cannot be written or the build has no libpng (`what` names the
// picture in that message).
bool write_ega_png(const std::string& path, int w, int h, const std::function<const uint8_t*(int y)>& row,
                   const std::string& what, std::string& err);

// Writes one page as an 8-bit palette PNG. False with `err` when the file
// cannot be written or the launcher was built without libpng.
bool write_page_png(const pc::MachineState* st, int page, const std::string& path, std::string& err);

// After a run: when any page holds a picture, writes PREFIX.page0.png ...
// PREFIX.page3.png. Without libpng it writes nothing and says so in `err`
// while still returning true (the dumps are an extra, not the run's outcome).
bool write_graphics_dump(const pc::MachineState* st, const std::string& prefix, std::string& err);

}  // namespace pc
