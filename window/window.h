// The window of a run: one SDL2 window in the launcher, open from before the
// first program to the end of the run (spawns, execs, restarts and boots
// keep it). A thread of the launcher draws the machine's screen and feeds
// its keyboard; the programs reach it through frontend/window_client.h.
#pragma once
#include <string>

#include "platform/machine/machine_state.h"

namespace dospc {

struct WindowOptions {
  std::string machine_dir;  // title, screenshots
  std::string program;      // the first program, for the title until it starts
  bool blink = true;        // false: blinking things stay in their visible phase
  int scale = 0;            // start size in multiples of 640x480; 0 = the largest that fits, at most 2
};

// False when dospc was built without SDL2.
bool window_built();
// A display the window could open on ($DISPLAY or $WAYLAND_DISPLAY set).
bool window_display_reachable();
// Opens the window and sets DOSPC_WINDOW for the programs. False with `err`
// (not built, no display, no font).
bool window_start(pc::MachineState* st, const WindowOptions& opt, std::string& err);
// Closes the window at the end of the run.
void window_stop();
// Passes over the X errors of the window's display connection (x_errors.cpp)
// instead of ending the process, as Xlib's default handler does.
void window_pass_over_x_errors();

}  // namespace dospc
