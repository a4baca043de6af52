// dospc boot: the machine's cold start, then the INSTALL= lines of
// C:\CONFIG.SYS run in order, as DOS runs them while it boots, then the
// command interpreter (setting boot.shell).
#pragma once
#include <string>

#include "platform/machine/machine_state.h"

namespace dospc {

// What a restart resets: the screen (blank, light grey on black, text mode,
// cursor at the top left), the speaker, the graphics pages, far memory, and
// the current drive and directories (C:\). The clock, the keys typed ahead
// (ring and pending scan code), the key script and the run's trace stay:
// one run, one timeline. A run from the host starts with an empty keyboard
// anyway (machine_begin_run).
void cold_start(pc::MachineState* st);

// Boots the attached machine (after cold_start): the power-on screen, then
// every INSTALL= (and INSTALLHIGH=) line of C:\CONFIG.SYS, each program run
// and waited for, then (unless boot.shell = none) the command interpreter
// of the SHELL= line, C:\COMMAND.COM /P by default, put on the drive from
// the build when missing. Returns the interpreter's exit status (0 after
// EXIT), or 0 when every line has run and no interpreter starts;
// EXIT_STALLED when a program stalled (the boot stops there),
// EXIT_RESTARTED when a program restarted the machine.
int boot_machine(const std::string& machine_dir);

}  // namespace dospc
