// A program's side of the window: the window (in the launcher) reads the
// machine's screen from the shared state and puts typed keys into its
// keyboard ring; the programs only tell it when to look and wait for its
// keys. Two pipes join them, named by DOSPC_WINDOW ("SCREENFD:KEYFD", file
// descriptors inherited by every program of the run):
//   screen pipe, programs -> window: 'F' look at the screen now, or
//     'P' NAME '\n' the program that now runs (for the title);
//   key pipe, window -> programs: one byte after keys went into the ring.
#pragma once
#include <memory>

#include "platform/machine/machine.h"

namespace pc {

inline constexpr const char* WINDOW_ENV = "DOSPC_WINDOW";

// The frontend of a program of a window run (DOSPC_WINDOW set, the machine
// not headless); nullptr otherwise.
std::unique_ptr<Frontend> window_client_open(MachineState* st);

}  // namespace pc
