// The machine restart through the BIOS: the reset flag word and the jump to
// the reset entry, which ends the program with the restart status and
// traces a cold or warm start by the flag.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/restart.h"
#include "tests/unit/test_machine.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Sends this process's trace to DIR/trace.jsonl.
std::string trace_to_file(TestMachine& m) {
  std::string path = m.host("trace.jsonl");
  pc::machine_trace_to(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
  EXPECT_GE(pc::proc().trace_fd, 0);
  return path;
}

TEST(Restart, ResetFlagIsTheBiosDataAreaWord) {
  TestMachine m;
  bios_set_reset_flag(0x1234);
  EXPECT_EQ(m.st()->reset_flag, 0x1234);
  bios_set_reset_flag(0x12345);  // a word: the high bits do not fit
  EXPECT_EQ(bios_reset_flag(), 0x2345u);
  m.st()->reset_flag = 7;
  EXPECT_EQ(bios_reset_flag(), 7u);
}

TEST(RestartDeathTest, JumpToTheResetEntryEndsTheProgramWithTheRestartStatus) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    unsigned flag;
    const char* kind;
  } cases[] = {{0, "cold"}, {0x1234, "warm"}, {0x1235, "cold"}, {0xFFFF, "cold"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    TestMachine m;
    std::string trace = trace_to_file(m);
    bios_set_reset_flag(c.flag);
    EXPECT_EXIT(
        {
          bios_jump_reset_entry();
          std::fprintf(stderr, "came back");
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(pc::EXIT_RESTARTED), "^$");
    std::string text = slurp(trace);
    EXPECT_NE(text.find(std::string("\"ev\":\"restart\",\"kind\":\"") + c.kind + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"ev\":\"exit\",\"code\":125"), std::string::npos) << text;
  }
}

TEST(Restart, JumpComesBackOnABoardWhoseResetFails) {
  TestMachine m({"bios.restart=return"});
  std::string trace = trace_to_file(m);
  bios_set_reset_flag(0x1234);
  bios_jump_reset_entry();
  std::string text = slurp(trace);
  EXPECT_NE(text.find("\"ev\":\"restart_returned\",\"kind\":\"warm\""), std::string::npos) << text;
  EXPECT_EQ(text.find("\"ev\":\"restart\""), std::string::npos) << text;
  EXPECT_EQ(bios_reset_flag(), 0x1234u);
}

}  // namespace
