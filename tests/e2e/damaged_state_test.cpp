// A machine whose state file was damaged between runs: the run starts the
// machine from power-on, says so in one line, and then goes exactly as on
// a sound machine (the changer discards waiting keys first, which once
// never ended with a ring index out of the ring).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "platform/machine/machine_state.h"
#include "tests/e2e/changer_fixture.h"

namespace {

using changer_test::controller;
using changer_test::kController;

template <typename T>
void poke(const std::string& state_file, size_t offset, T value) {
  int fd = ::open(state_file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << state_file;
  ASSERT_EQ(::pwrite(fd, &value, sizeof value, off_t(offset)), ssize_t(sizeof value));
  ::close(fd);
}

TEST(DamagedState, ChangerRunsAsOnAFreshMachine) {
  const char* const flow = "{wait}secret{wait}abcdef{wait}abcdef{wait}{Enter}";
  testpc::Machine sound;
  sound.write_file(kController, controller("secret"));
  testpc::Run expected = sound.run("kivret4", flow);

  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
  };
  const Case cases[] = {
      {"ring tail 0xFFFF", [](const std::string& f) { poke<uint16_t>(f, offsetof(pc::MachineState, kbd_tail), 0xFFFF); }},
      {"cursor 255,255",
       [](const std::string& f) { poke<uint16_t>(f, offsetof(pc::MachineState, cursor_col), 0xFFFF); }},
      {"clock 2^53", [](const std::string& f) { poke<uint64_t>(f, offsetof(pc::MachineState, time_ms), 1ull << 53); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testpc::Machine m;
    m.run("kivret4", "");  // leaves a state file behind
    c.damage(m.dir() + "/machine.state");
    m.write_file(kController, controller("secret"));
    testpc::Run run = m.run("kivret4", flow);
    EXPECT_NE(run.launcher_stderr.find("machine.state is damaged"), std::string::npos) << run.launcher_stderr;
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.stdout_text, expected.stdout_text);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(run.screen.row(r), expected.screen.row(r)) << "row " << r;
    EXPECT_EQ(m.read_file(kController), controller("abcdef"));
  }
}

}  // namespace
