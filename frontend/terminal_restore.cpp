// The terminal's restore at exit and on fatal signals, and the resize flag.
#include "frontend/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

// CAN ends an escape sequence a signal may have cut in half; then colours
// reset, autowrap on, cursor shown, and the line under row 25 (a 25-row
// terminal scrolls by one, so the picture stays above the prompt). The
// frontend names the last row in use instead (terminal_restore_follow).
constexpr char kSequence[] = "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[25;1H\r\n";

struct Restore {
  volatile sig_atomic_t armed = 0;
  const volatile int32_t* end_row = nullptr;
  int tty_fd = -1;
  int out_fd = -1;
  termios saved{};
  bool handlers = false;
};

Restore g_restore;
volatile sig_atomic_t g_resized = 0;

// kSequence with the cursor put under row `end_row` (1-based, at most 999),
// or the terminal cleared when it is 0; no allocation, no locale. Its length.
size_t leave_sequence(int end_row, char* out) {
  static const char kHead[] = "\x18\x1b[0m\x1b[?7h\x1b[?25h";
  size_t n = 0;
  for (const char* c = kHead; *c; ++c) out[n++] = *c;
  const char* tail = "\x1b[H\x1b[2J";
  if (end_row > 0) {
    if (end_row > 999) end_row = 999;
    out[n++] = '\x1b';
    out[n++] = '[';
    if (end_row >= 100) out[n++] = char('0' + end_row / 100);
    if (end_row >= 10) out[n++] = char('0' + end_row / 10 % 10);
    out[n++] = char('0' + end_row % 10);
    tail = ";1H\r\n";
  }
  for (const char* c = tail; *c; ++c) out[n++] = *c;
  return n;
}

void on_fatal_signal(int sig) {
  int saved_errno = errno;
  terminal_restore_run();
  errno = saved_errno;
  // The handler was reset to the default (SA_RESETHAND); the signal is
  // blocked until this returns, then ends the process as it would have.
  raise(sig);
}

void on_resize(int) { g_resized = 1; }

void install_handlers() {
  static const int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  for (int sig : kSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // started ignoring it (nohup): keep that
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
  }
  std::atexit(terminal_restore_run);
}

}  // namespace

void terminal_restore_arm(int tty_fd, int out_fd, const termios& saved) {
  g_restore.armed = 0;
  g_restore.tty_fd = tty_fd;
  g_restore.out_fd = out_fd;
  g_restore.saved = saved;
  g_restore.armed = 1;
  if (!g_restore.handlers) {
    g_restore.handlers = true;
    install_handlers();
  }
}

void terminal_restore_follow(const volatile int32_t* end_row) { g_restore.end_row = end_row; }

void terminal_restore_run() {
  if (!g_restore.armed) return;
  g_restore.armed = 0;
  char buf[sizeof kSequence + 16];
  size_t left = g_restore.end_row ? leave_sequence(*g_restore.end_row, buf) : sizeof kSequence - 1;
  const char* p = g_restore.end_row ? buf : kSequence;
  while (left > 0) {
    ssize_t n = write(g_restore.out_fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
  tcsetattr(g_restore.tty_fd, TCSANOW, &g_restore.saved);
}

const char* terminal_restore_sequence() { return kSequence; }

void terminal_resize_watch() {
  struct sigaction sa {};
  sa.sa_handler = on_resize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
}

bool terminal_resize_take() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

}  // namespace pc
