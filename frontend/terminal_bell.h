// The terminal bell as the speaker's stand-in, when no sound system plays
// the machine (speaker.output = bell, or auto without one): one BEL for a
// tone that started, at most one per tone and one per TERMINAL_BELL_SPACING_MS
// (a bell lasts about that long; the typing effects would pile them up).
// On the Linux console the bell takes the tone's pitch.
#pragma once
#include <cstdint>
#include <string>

#include "platform/machine/machine_state.h"

namespace pc {

constexpr int TERMINAL_BELL_SPACING_MS = 250;
constexpr int TERMINAL_BELL_CONSOLE_MS = 100;  // the console bell's length: a tone's own is not known yet

// The bytes to send to the terminal now ("" when none). The tones the bell
// has answered are kept in the machine state, so that the programs of a run
// and the launcher, each with its frontend, ring once between them.
std::string terminal_bell_due(MachineState* st, int64_t now_ns);

}  // namespace pc
