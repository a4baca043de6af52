// Starting programs from programs: the child runs on the same machine (screen,
// cursor, keys, clock, trace, current directory), is looked up under the name
// given in the current directory only, and its starts and outcomes are traced.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/dospc_run.h"

namespace {

std::string probe_bytes() { return testpc::read_host_file(testpc::bin_dir() + "/probe"); }

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A machine with the probe installed as C:\SUB\KID.EXE, written as a DOS
// copy would write it (no host execute bit), and C:\SUB current.
class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    m.write_file("C:\\SUB\\KID.EXE", probe_bytes());
    m.set("dos.cwd=C:\\SUB");
  }
  testpc::Machine m;
};

TEST_F(Process, ChildSharesTheMachineAndItsCodeComesBack) {
  auto run = m.run("probe", "x", words("text P spawn kid.exe wait 100 goto 1 2 text C keys 1 exit 7"));
  EXPECT_EQ(run.status, 0) << run.launcher_stderr;
  // The child read the key typed before the parent started, wrote where the
  // parent's cursor was, and the parent's text follows the child's cursor.
  EXPECT_EQ(run.screen.cells(1, 1, 1), "P");
  EXPECT_EQ(run.screen.cells(1, 2, 9), "C[120]{7}");
  std::vector<std::string> order;
  for (const auto& e : run.events)
    if (e.ev != "stdout" && e.ev != "wait") order.push_back(e.ev + (e.has("program") ? ":" + e.str("program") : ""));
  std::vector<std::string> expected = {"start:probe", "spawn:kid.exe", "start:kid.exe", "key",
                                       "exit",        "spawn_end:kid.exe", "exit"};
  EXPECT_EQ(order, expected);
  auto ends = run.of("spawn_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].num("code"), 7);
  EXPECT_EQ(ends[0].t, 100);  // one clock for both
  auto spawns = run.of("spawn");
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_NE(spawns[0].json.find("\"args\":[\"wait\",\"100\""), std::string::npos) << spawns[0].json;
}

TEST_F(Process, LookupIsUnderTheNameGivenWithoutAPathSearch) {
  struct Case {
    const char* cwd;
    const char* name;
    const char* out;
  } cases[] = {
      {"C:\\SUB", "KID.EXE", "{4}"},
      {"C:\\SUB", "C:\\SUB\\KID.EXE", "{4}"},
      {"C:\\", "SUB\\KID.EXE", "{4}"},
      {"C:\\", "KID.EXE", "{-1:2}"},  // not searched for in other directories
      {"C:\\SUB", "KID", "{-1:2}"},   // nor under other extensions
      {"C:\\SUB", "NOPE\\KID.EXE", "{-1:3}"},
  };
  for (const auto& c : cases) {
    m.set(std::string("dos.cwd=") + c.cwd);
    auto run = m.run("probe", "", {"spawn", c.name, "exit", "4"});
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.stdout_text, c.out) << c.cwd << " " << c.name;
    EXPECT_EQ(run.of(run.stdout_text == "{4}" ? "spawn_end" : "spawn_failed").size(), 1u) << c.name;
  }
}

TEST_F(Process, ExecReplacesTheRunningProgram) {
  auto run = m.run("probe", "", words("text A exec KID.EXE text B exit 5"));
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.screen.cells(1, 1, 2), "AB");
  ASSERT_EQ(run.of("exec").size(), 1u);
  EXPECT_EQ(run.of("exec")[0].str("program"), "KID.EXE");
  EXPECT_EQ(run.of("start").size(), 2u);
  EXPECT_EQ(run.of("exit").size(), 1u);  // the replaced program never ends by itself

  auto failed = m.run("probe", "", words("exec GONE.EXE"));
  EXPECT_EQ(failed.status, 3);  // the start failed and the program went on
  EXPECT_EQ(failed.stdout_text, "{-1:2}");
  EXPECT_EQ(failed.of("exec_failed").size(), 1u);
}

// A file that looks like a program binary but is none: the exec fails in the
// child, and the one who started it hears why and goes on.
TEST_F(Process, AStartThatFailsInTheChildIsReportedByTheParent) {
  m.write_file("C:\\SUB\\BROKEN.EXE", std::string("\x7f" "ELF", 4) + std::string(60, '\0'));
  auto spawned = m.run("probe", "", words("spawn BROKEN.EXE text on"));
  EXPECT_EQ(spawned.status, 0);
  EXPECT_EQ(spawned.stdout_text, "{-1:21}");
  ASSERT_EQ(spawned.of("spawn_failed").size(), 1u);
  EXPECT_EQ(spawned.of("spawn_failed")[0].num("error"), 21);
  EXPECT_EQ(spawned.of("start").size(), 1u);

  auto launched = m.run("C:\\SUB\\BROKEN.EXE");
  EXPECT_EQ(launched.status, 120);
  EXPECT_NE(launched.launcher_stderr.find("dospc: cannot run C:\\SUB\\BROKEN.EXE ("), std::string::npos)
      << launched.launcher_stderr;
  EXPECT_NE(launched.launcher_stderr.find("Exec format error"), std::string::npos) << launched.launcher_stderr;
}

}  // namespace
