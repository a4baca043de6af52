// A display server of the test's own (Xvfb, which picks a free display
// number), dospc --window running on it, and the window's pixels.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dospc_run.h"

namespace wintest {

inline bool have_tool(const std::string& name) {
  return testpc::shell("command -v " + name + " >/dev/null").first == 0;
}

// Forks and execs `words` with DISPLAY set; the pid, or -1.
inline pid_t start(const std::vector<std::string>& words, const std::string& display, const std::string& out_file) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    FILE* f = std::freopen(out_file.c_str(), "w", stderr);
    (void)f;
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits up to `seconds` for `pid`; its exit status, or -1 (then killed).
inline int finish(pid_t pid, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

class Xvfb {
 public:
  Xvfb() {
    if (!have_tool("Xvfb") || !have_tool("xdotool") || !have_tool("import") || !have_tool("compare")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      FILE* f = std::freopen("/dev/null", "w", stderr);
      (void)f;
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             (char*)nullptr);
      _exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // "" when the server (or a tool the tests use) is missing.
  const std::string& display() const { return display_; }

  std::pair<int, std::string> x(const std::string& cmd) const {
    return testpc::shell("DISPLAY=" + display_ + " " + cmd);
  }

  // The window of process `pid` (waits for it to be mapped), "" when none comes.
  std::string window_of(pid_t pid) const {
    auto r = x("timeout 10 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) + " | head -1");
    std::string id = r.second;
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id.find_first_not_of("0123456789") == std::string::npos ? id : "";
  }

  // The window's pixels as a PNG.
  bool capture(const std::string& win, const std::string& path) const {
    return x("import -window " + win + " png:" + testpc::shell_quote(path)).first == 0;
  }

  // How many pixels differ (-1 when they cannot be compared, e.g. sizes differ).
  static long differing(const std::string& a, const std::string& b) {
    auto r = testpc::shell("compare -metric AE " + testpc::shell_quote(a) + " " + testpc::shell_quote(b) + " null:");
    if (r.first > 1) return -1;
    try {
      return std::stol(r.second);
    } catch (...) {
      return -1;
    }
  }

  // Captures until the window shows `expected` exactly, for up to `seconds`.
  // The pixels that differ at the last look, or 0.
  long wait_for_picture(const std::string& win, const std::string& expected, const std::string& scratch,
                        double seconds = 10) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    long diff = -1;
    do {
      if (capture(win, scratch)) diff = differing(scratch, expected);
      if (diff == 0) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return diff;
  }

  void type(const std::string& win, const std::string& text) const {
    x("xdotool type --delay 20 --window " + win + " " + testpc::shell_quote(text));
  }
  void key(const std::string& win, const std::string& keys) const {
    x("xdotool key --delay 30 --window " + win + " " + keys);
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace wintest
