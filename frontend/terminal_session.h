// The terminal as the processes of one run share it. The first program that
// takes the terminal makes a small shared memory file (a memfd, inherited by
// the programs it starts and by the program it becomes) holding the modes
// the terminal had before, which process owns it (restores it at the end),
// and the shadows of the last frame drawn, text or graphics. A child program
// draws from the same shadows, so its parent later sends only what changed,
// and never has to guess what the child left on the terminal.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <cstdint>

#include "frontend/ansi_renderer.h"
#include "frontend/gfx_renderer.h"

namespace pc {

// The environment variable that hands the session's descriptor to children.
constexpr const char* TERMINAL_SESSION_ENV = "DOSPC_TERMINAL";

struct TerminalSession {
  uint32_t magic;
  uint32_t size;
  int32_t owner_pid;    // restores the terminal when it ends
  uint32_t drawing;     // 1 while a process writes a frame: the shadow may not match
  uint32_t notice;      // 1 while the "terminal too small" notice is shown
  uint32_t graphics;    // 1 while the terminal shows a graphics page
  int32_t cols, rows;   // the terminal's size when last drawn; 0 before the first frame
  int32_t end_row;      // the last row of the frame that shows something (1-based); 0: the notice
  uint32_t leaving;     // 1 once the leave key was pressed: every program of the run ends
  termios saved;        // the terminal's modes before the first program took it
  TermShadow shadow;
  GfxShadow gfx;
};

struct SessionHandle {
  TerminalSession* s = nullptr;
  bool owner = false;   // this process restores the terminal
  bool fresh = false;   // a new session: the terminal shows nothing of ours yet
};

// Joins the session named in the environment, or starts one with `saved` as
// the modes to restore. A session whose owner is gone passes to this process.
SessionHandle terminal_session_open(const termios& saved);
void terminal_session_close(SessionHandle& h);

}  // namespace pc
