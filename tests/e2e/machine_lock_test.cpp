// One run at a time on a machine: a second run on a busy machine ends at
// once with status 120 and says which process holds it, and leaves the
// first run's keys, counters and output alone; the programs a run starts
// share its lock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/dospc_run.h"
#include "tests/support/processes.h"

namespace {

using testpc::eventually;

std::string probe() { return testpc::bin_dir() + "/probe"; }

// The probe waiting on the real clock, as a person's run would, while the
// test tries a second run. Returns the launcher's pid once it holds the lock.
pid_t start_waiting_run(const testpc::Machine& m, const std::string& trace, const std::string& out,
                        const std::string& machine_arg = "--machine") {
  std::vector<std::string> words = {testpc::bin_dir() + "/dospc", "--headless"};
  if (!machine_arg.empty()) {
    words.push_back(machine_arg);
    words.push_back(m.dir());
  }
  const std::vector<std::string> rest = {"--trace", trace, "--stdout", out, "--keys", "{wait}a", "--set",
                                         "clock.mode=real", "--", probe(), "wait", "1500", "keys", "1"};
  words.insert(words.end(), rest.begin(), rest.end());
  pid_t pid = testpc::start_process(words);
  EXPECT_TRUE(eventually([&] { return !testpc::children_of(pid).empty(); })) << "the first run did not start";
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MachineLock, ASecondRunOnABusyMachineEndsAtOnce) {
  testpc::Machine m;
  std::string trace = m.dir() + "/first.jsonl", out = m.dir() + "/first.out";
  pid_t first = start_waiting_run(m, trace, out);

  testpc::Run second = m.run("probe", "b", {"keys", "1"});
  EXPECT_EQ(second.status, 120);
  EXPECT_EQ(second.launcher_stderr,
            "dospc: machine " + m.dir() + " is in use (dospc process " + std::to_string(first) + ")\n");
  EXPECT_TRUE(second.events.empty()) << "the refused run traced";

  // The first run got its own key, not the second run's, and its output.
  EXPECT_EQ(wait_for(first), 0);
  EXPECT_EQ(testpc::read_host_file(out), "[97]");
  // The machine is free again.
  testpc::Run third = m.run("probe", "c", {"keys", "1"});
  EXPECT_EQ(third.status, 0) << third.launcher_stderr;
  EXPECT_EQ(third.stdout_text, "[99]");
}

TEST(MachineLock, ProgramsStartedWithinARunShareItsLock) {
  testpc::Machine m;
  m.write_file("C:\\PROBE.EXE", testpc::read_host_file(probe()));
  // Two levels: the probe starts the probe, which starts the probe.
  testpc::Run run = m.run("probe", "x", {"spawn", "C:\\PROBE.EXE", "spawn", "C:\\PROBE.EXE", "keys", "1"});
  EXPECT_EQ(run.status, 0) << run.launcher_stderr;
  EXPECT_EQ(run.stdout_text, "[120]{0}{0}");
}

// A program started by hand runs on the default machine and takes its lock
// as the launcher would.
TEST(MachineLock, AProgramRunDirectlyOnTheBusyDefaultMachineIsRefused) {
  testpc::Machine scratch;
  std::string data = scratch.dir() + "/data";
  std::string machine = data + "/dospc/default";
  ASSERT_EQ(setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
  std::string trace = scratch.dir() + "/first.jsonl", out = scratch.dir() + "/first.out";
  pid_t first = start_waiting_run(scratch, trace, out, "");

  auto [status, said] = testpc::shell("env -u DOSPC_MACHINE -u DOSPC_MACHINE_LOCK XDG_DATA_HOME=" +
                                      testpc::shell_quote(data) + " " + testpc::shell_quote(probe()) +
                                      " exit 0 </dev/null");
  EXPECT_EQ(status, 120);
  EXPECT_NE(said.find("machine " + machine + " is in use (dospc process " + std::to_string(first) + ")"),
            std::string::npos)
      << said;
  EXPECT_EQ(wait_for(first), 0);
  unsetenv("XDG_DATA_HOME");
}

// A program told its machine by hand (DOSPC_MACHINE, as a run tells its
// programs) is not within the run that holds it.
TEST(MachineLock, AProgramNamingABusyMachineByHandIsRefused) {
  testpc::Machine m;
  std::string trace = m.dir() + "/first.jsonl", out = m.dir() + "/first.out";
  pid_t first = start_waiting_run(m, trace, out);
  auto [status, said] = testpc::shell("env -u DOSPC_MACHINE_LOCK DOSPC_MACHINE=" + testpc::shell_quote(m.dir()) +
                                      " " + testpc::shell_quote(probe()) + " exit 0 </dev/null");
  EXPECT_EQ(status, 120);
  EXPECT_NE(said.find("machine " + m.dir() + " is in use (dospc process " + std::to_string(first) + ")"),
            std::string::npos)
      << said;
  EXPECT_EQ(wait_for(first), 0);
}

}  // namespace
