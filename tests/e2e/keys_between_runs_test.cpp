// The keyboard between runs: a run started from the host begins with an
// empty keyboard (its own typed-ahead keys aside); within a run (a spawn,
// an exec, a restart and the boot after it) keys stay, the second code of
// an extended key included. The probe reads and reports the keys.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/dospc_run.h"

namespace {

using testpc::Machine;

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string dospc() { return testpc::shell_quote(testpc::bin_dir() + "/dospc"); }

// What a run from the host finds when the one before left keys behind.
TEST(KeysBetweenRuns, ARunFromTheHostBeginsWithAnEmptyKeyboard) {
  struct Case {
    const char* name;
    const char* keys;
    const char* args;
    const char* first_out;
  } cases[] = {
      {"a key left in the ring", "ab", "keys 1", "[97]"},
      {"the scan code of an extended key", "{F1}", "keys 1", "[0]"},
      {"keys typed ahead of a program that read none", "xyz", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    auto first = m.run("probe", c.keys, words(c.args));
    EXPECT_EQ(first.status, 0) << first.launcher_stderr;
    EXPECT_EQ(first.stdout_text, c.first_out);
    // Its own typed-ahead key comes first, and then nothing is left.
    auto next = m.run("probe", "q", words("waiting keys 1 waiting keys 1"));
    EXPECT_EQ(next.status, 124) << next.launcher_stderr;
    EXPECT_EQ(next.stdout_text, "<1>[113]<0>");
  }
}

// A host program that is no DOS program never reads the keyboard: the keys
// typed ahead for it must not pile up in the machine's ring.
TEST(KeysBetweenRuns, TypedAheadKeysOfRunsWithoutADosProgramDoNotPileUp) {
  Machine m;
  for (int i = 0; i < 16; ++i) {
    auto [status, out] = testpc::shell(dospc() + " --machine " + testpc::shell_quote(m.dir()) +
                                       " --headless --keys a /bin/true 2>&1");
    ASSERT_EQ(status, 0) << "run " << i + 1 << ": " << out;
  }
  auto next = m.run("probe", "", words("waiting"));
  EXPECT_EQ(next.status, 0) << next.launcher_stderr;
  EXPECT_EQ(next.stdout_text, "<0>");
}

// The probe as C:\SUB\KID.EXE, the current directory C:\SUB.
class KeysWithinARun : public ::testing::Test {
 protected:
  void SetUp() override {
    m.write_file("C:\\SUB\\KID.EXE", testpc::read_host_file(testpc::bin_dir() + "/probe"));
    m.set("dos.cwd=C:\\SUB");
  }
  Machine m;
};

TEST_F(KeysWithinARun, TheNextProgramReadsWhatTheLastLeftTheScanCodeOfAnExtendedKeyFirst) {
  struct Case {
    const char* name;
    const char* args;
    const char* out;
  } cases[] = {
      // F1 is 0 then 59; b is 98.
      {"spawn", "keys 1 spawn kid.exe keys 2", "[0][59][98]{0}"},
      {"spawn, the child tests for a key", "keys 1 spawn kid.exe waiting keys 1 waiting", "[0]<1>[59]<1>{0}"},
      {"exec", "keys 1 exec KID.EXE keys 2", "[0][59][98]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = m.run("probe", "{F1}b", words(c.args));
    EXPECT_EQ(run.status, 0) << run.launcher_stderr;
    EXPECT_EQ(run.stdout_text, c.out);
  }
}

// A restart ends the program but not the run: the boot after it (a person's
// run, without --headless) finds the keys that were typed ahead.
TEST_F(KeysWithinARun, KeysStayThroughARestartAndTheBootAfterIt) {
  m.write_file("C:\\CONFIG.SYS", "SWITCHES=/F\r\nINSTALL=C:\\SUB\\KID.EXE keys 2\r\n");
  m.set("clock.mode=virtual");
  m.set("boot.shell=none");  // the boot ends after its INSTALL= lines, no prompt
  m.set_headless(false);
  auto run = m.run("probe", "{F1}b", words("keys 1 restart"));
  EXPECT_EQ(run.status, 0) << run.launcher_stderr;
  EXPECT_EQ(run.stdout_text, "[0][59][98]");
  EXPECT_EQ(run.of("restart").size(), 1u);
  EXPECT_EQ(run.of("boot").size(), 1u);
}

}  // namespace
