// The terminal kept before a program runs and given back after a kill.
#include "tools/dospc/terminal_guard.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontend/terminal_restore.h"

namespace dospc {
namespace {

constexpr int TTY_IN = 0, TTY_OUT = 1;

// g_modes holds real modes only while this is true; with standard input redirected it stays false
// and the restore does nothing.
bool g_saved = false;
termios g_modes{};

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

void terminal_guard_save() { g_saved = isatty(TTY_IN) && tcgetattr(TTY_IN, &g_modes) == 0; }

void terminal_guard_restore() {
  termios now{};
  // Equal modes mean there is nothing to give back, so no restore sequence is written over the
  // program's last output.
  if (!g_saved || tcgetattr(TTY_IN, &now) != 0 || same_modes(now, g_modes)) return;
  tcsetattr(TTY_IN, TCSANOW, &g_modes);
  if (!isatty(TTY_OUT)) return;
  const char* p = pc::terminal_restore_sequence();
  size_t left = std::strlen(p);
  // write may take only part of the sequence or be interrupted, so the rest is sent again.
  while (left > 0) {
    ssize_t n = write(TTY_OUT, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
}

}  // namespace dospc
