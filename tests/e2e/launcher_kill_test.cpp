// A launcher killed while its program runs takes the program with it, and
// the programs that program started (they end on their parent's death),
// instead of leaving them running without anyone to wait for them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dospc_run.h"

namespace fs = std::filesystem;

namespace {

template <class F>
bool eventually(F ready, double seconds = 10) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

// State letter and parent of a process from /proc ('\0' when it is gone).
char state_of(int pid, int* ppid = nullptr) {
  std::string stat = testpc::read_host_file("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  int parent = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) return 0;
  if (ppid) *ppid = parent;
  return state;
}

// Gone, or dead and waiting to be reaped by whoever adopted it.
bool ended(int pid) {
  char s = state_of(pid);
  return s == 0 || s == 'Z' || s == 'X';
}

std::vector<int> children_of(int pid) {
  std::vector<int> out;
  for (auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    int parent = 0;
    if (state_of(std::stoi(name), &parent) && parent == pid) out.push_back(std::stoi(name));
  }
  return out;
}

pid_t start(const std::vector<std::string>& words) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

TEST(LauncherKilled, ItsProgramAndTheProgramItStartedEnd) {
  testpc::Machine m;
  m.write_file("C:\\PROBE.EXE", testpc::read_host_file(testpc::bin_dir() + "/probe"));
  // The program starts a second one, which waits on the real clock.
  pid_t launcher = start({testpc::bin_dir() + "/dospc", "--headless", "--machine", m.dir(), "--set",
                          "clock.mode=real", "--", testpc::bin_dir() + "/probe", "spawn", "C:\\PROBE.EXE", "wait",
                          "30000"});
  ASSERT_GT(launcher, 0);
  int program = 0, child = 0;
  ASSERT_TRUE(eventually([&] {
    auto p = children_of(launcher);
    if (p.size() != 1) return false;
    auto c = children_of(p[0]);
    if (c.size() != 1) return false;
    program = p[0];
    child = c[0];
    return true;
  })) << "the program and its child did not start";

  ASSERT_EQ(kill(launcher, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
  EXPECT_TRUE(eventually([&] { return ended(program) && ended(child); }, 5))
      << "still running: program " << state_of(program) << ", its child " << state_of(child);
  if (!ended(child)) kill(child, SIGKILL);
  if (!ended(program)) kill(program, SIGKILL);
}

}  // namespace
