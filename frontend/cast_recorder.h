// The recording of a run as an asciicast v2 file (dospc --record): a JSON
// header line, then one [seconds, "o", text] line for each frame, the text
// being the ANSI output that takes an 80x25 terminal from the frame before
// to this one. Frames are drawn from the machine's screen with the terminal
// frontend's renderers at the run's flush points (program start and end,
// key waits, waits, and console output at most every 20 ms of machine
// time), timed by the machine clock: real in a terminal run, virtual in a
// headless one. Every process of the run appends to the same file.
#pragma once
#include <memory>
#include <string>

#include "platform/machine/machine.h"

namespace pc {

// Starts the recording of the run prepared in `st`: writes the header line
// to `path` (emptied first) and notes the path and the start time in the
// machine state. False with `err` when the file cannot be written.
bool cast_begin(MachineState* st, const std::string& path, const std::string& title, std::string& err);

// The recorder of a process of a recorded run, to subscribe to the
// machine's events (machine_add_observer); nullptr when the run is not
// recorded.
std::unique_ptr<EventSubscriber> cast_recorder_open(MachineState* st);

}  // namespace pc
