// The screen dump file: what the text screen shows, cell by cell.
#pragma once
#include <string>

#include "platform/machine/machine_state.h"

namespace pc {

// The dump text: 25 rows of UTF-8 look-alikes, "--", 25 rows of 160 hex
// digits (the attribute bytes), "cursor COL ROW visible|hidden" (1-based).
std::string screen_dump(const pc::MachineState* st);
bool write_screen_dump(const pc::MachineState* st, const std::string& path, std::string& err);

}  // namespace pc
