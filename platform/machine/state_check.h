// The machine state file is shared by every process of a machine and kept
// between runs: a file damaged on disk, cut short or written by another
// build must not send a service out of its arrays. The state is checked
// field by field once, when it is mapped; the services also mask the few
// indices they read in their hot paths.
#pragma once
#include <string>

#include "platform/machine/machine_state.h"

namespace pc {

// The largest machine time a state may hold: the real clock turns it into
// host nanoseconds, which must fit a signed 64-bit number (about 140 years).
constexpr uint64_t STATE_TIME_MAX_MS = uint64_t(1) << 42;

// True when every field of `st` is in its range; else false with the first
// field that is not, and its value, in `why` ("kbd_head 65535").
bool state_valid(const MachineState* st, std::string& why);

}  // namespace pc
