// A launcher killed while its program runs takes the program with it, and
// the programs that program started (they end on their parent's death),
// instead of leaving them running without anyone to wait for them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/dospc_run.h"
#include "tests/support/processes.h"

namespace {

using testpc::children_of;
using testpc::eventually;
using testpc::process_ended;
using testpc::process_state;

TEST(LauncherKilled, ItsProgramAndTheProgramItStartedEnd) {
  testpc::Machine m;
  m.write_file("C:\\PROBE.EXE", testpc::read_host_file(testpc::bin_dir() + "/probe"));
  // The program starts a second one, which waits on the real clock.
  pid_t launcher = testpc::start_process({testpc::bin_dir() + "/dospc", "--headless", "--machine", m.dir(), "--set",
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
  EXPECT_TRUE(eventually([&] { return process_ended(program) && process_ended(child); }, 5))
      << "still running: program " << process_state(program) << ", its child " << process_state(child);
  if (!process_ended(child)) kill(child, SIGKILL);
  if (!process_ended(program)) kill(program, SIGKILL);
}

}  // namespace
