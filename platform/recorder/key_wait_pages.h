// The graphics pages kept at each key wait of a run in graphics mode.
#pragma once
#include <string>

#include "platform/machine/machine_state.h"

namespace pc {

// Turns every PREFIX.waitN.pages the run kept (st->snapshot_prefix,
// st->snapshot_count) into PREFIX.waitN.page0.png ... page3.png and removes
// it. Without libpng the kept files stay as they are. False with `err` when a
// file cannot be read or written.
bool write_key_wait_pages(const pc::MachineState* st, std::string& err);

}  // namespace pc
