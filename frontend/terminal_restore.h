// Gives the terminal back as it was: cooked mode (the modes saved before the
// first program took the terminal), cursor shown, colours reset, autowrap on,
// the cursor on the line under the last row of the picture that shows
// something. Armed by the process that
// owns the terminal; runs at its end, and on a signal that ends it (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT sent from outside, and the crash signals) before
// the signal takes its default course.
//
// The state lives in this file's statics rather than in the machine context
// because a signal handler must reach it without taking locks or calling
// into the C++ library.
#pragma once
#include <termios.h>

#include <cstdint>

namespace pc {

// Arms the restore: `tty_fd` gets `saved` back, `out_fd` the reset bytes.
void terminal_restore_arm(int tty_fd, int out_fd, const termios& saved);
// Where the restore leaves the cursor: under row *end_row (1-based) of the
// picture, or, when *end_row is 0, at the top of a cleared terminal. Read
// at the moment of the restore; without it, under row 25.
void terminal_restore_follow(const volatile int32_t* end_row);
// Restores now when armed, then disarms. Async-signal-safe.
void terminal_restore_run();
// The bytes written by the restore (for tests and the docs).
const char* terminal_restore_sequence();

// SIGWINCH: true once after each change of the terminal's size.
void terminal_resize_watch();
bool terminal_resize_take();

}  // namespace pc
