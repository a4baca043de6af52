// Flushes ring the window's doorbell; key waits sleep on the key pipe.
#include "frontend/window_client.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/host_clock.h"
#include "platform/devices/kbd_ring.h"

namespace pc {
namespace {

class WindowClient final : public Frontend {
 public:
  WindowClient(MachineState* st, int screen_fd, int key_fd) : st_(st), screen_fd_(screen_fd), key_fd_(key_fd) {
    wanted = frontend_events();
  }

  // The window looks at the machine when a program starts or hands over,
  // waits, writes (at most once a millisecond) or ends.
  void on_event(const MachineEvent& ev) override {
    Reason why;
    if (frontend_flush_of(ev.type(), &why)) flush(why);
  }

  void flush(Reason why) override {
    // A key wait asks again every 100 ms while no key comes; the screen
    // changed only before the first time (the window looks at it then).
    if (why == KEY_WAIT && waiting_ && !behind_) return;
    waiting_ = why == KEY_WAIT;
    if (why == START) {
      std::string msg = "P" + proc().program + "\n";
      send(msg);
    }
    // A program writing a byte at a time rings at most once a millisecond;
    // the window also looks again for a while after each ring.
    int64_t now = host_now_ms();
    if (why == OUTPUT && now == last_ring_ms_) {
      behind_ = true;
      return;
    }
    send("F");
    last_ring_ms_ = now;
    behind_ = false;
  }

  bool pump_keys(int timeout_ms) override {
    if (behind_) flush(OUTPUT);
    if (!kbd_ring_empty(st_)) return true;
    pollfd pfd{key_fd_, POLLIN, 0};
    int r = poll(&pfd, 1, timeout_ms);
    if (r > 0 && (pfd.revents & POLLIN)) {
      char buf[256];
      while (read(key_fd_, buf, sizeof buf) > 0) {
      }
      waiting_ = false;
      return true;
    }
    if (r > 0) {
      // The window is gone (the launcher ended): no key comes any more.
      if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
      return false;
    }
    return true;
  }

 private:
  void send(const std::string& msg) {
    // A full pipe means the window has looked at nothing yet: one more
    // ring would tell it nothing new.
    ssize_t n;
    do n = write(screen_fd_, msg.data(), msg.size());
    while (n < 0 && errno == EINTR);
  }

  MachineState* st_;
  int screen_fd_, key_fd_;
  int64_t last_ring_ms_ = -1;
  bool behind_ = false;
  bool waiting_ = false;  // rang for this key wait already
};

}  // namespace

std::unique_ptr<Frontend> window_client_open(MachineState* st) {
  const char* env = std::getenv(WINDOW_ENV);
  int screen_fd = -1, key_fd = -1;
  if (!st || st->headless || !env || std::sscanf(env, "%d:%d", &screen_fd, &key_fd) != 2) return nullptr;
  if (screen_fd < 0 || key_fd < 0) return nullptr;
  return std::make_unique<WindowClient>(st, screen_fd, key_fd);
}

}  // namespace pc
