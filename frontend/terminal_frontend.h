// The terminal frontend: shows the machine's text screen in the terminal
// the program runs in and feeds the keys typed there into the machine's
// keyboard ring.
#pragma once
#include <memory>

#include "platform/machine/machine.h"

namespace pc {

// The frontend for a program whose standard input and output are a
// terminal, on a machine that is not headless; nullptr otherwise.
std::unique_ptr<Frontend> terminal_frontend_open(MachineState* st);

// Output flushes are at most this often; every key wait, wait, program
// start and end flushes at once.
constexpr int TERMINAL_OUTPUT_INTERVAL_MS = 20;

}  // namespace pc
