// The terminal frontend: shows the machine's text screen in the terminal
// the program runs in and feeds the keys typed there into the machine's
// keyboard ring.
#pragma once
#include <memory>

#include "platform/machine/machine.h"

namespace pc {

// The frontend for a program whose standard input and output are a
// terminal, on a machine that is not headless; nullptr otherwise.
// The leave key (terminal.leave_key) ends the process with EXIT_LEFT, and
// every program of the run after it; with `exits_on_leave` false (the
// launcher's own frontend) it only marks the run as left.
std::unique_ptr<Frontend> terminal_frontend_open(MachineState* st, bool exits_on_leave = true);
// True once the leave key was pressed in the run of frontend `f`.
bool terminal_frontend_left(const Frontend* f);

// Output flushes are at most this often; every key wait, wait, program
// start and end flushes at once.
constexpr int TERMINAL_OUTPUT_INTERVAL_MS = 20;

}  // namespace pc
