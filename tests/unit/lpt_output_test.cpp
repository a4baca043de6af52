// A printer output file stays in the machine directory unless a host file
// is named on purpose as file:/PATH.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/devices/lpt_sink.h"
#include "platform/machine/machine.h"
#include "tests/unit/test_machine.h"

namespace {

struct OutputCase {
  const char* value;
  bool taken;
};

TEST(PrinterOutput, FileNamesThatLeaveTheMachineDirectoryAreRefused) {
  const OutputCase cases[] = {
      {"lpt1.prn", true},
      {"out/draft.prn", true},
      {"a/./b.prn", true},
      {"x..y.prn", true},
      {"..prn", true},
      {"file:/tmp/host.prn", true},
      {"file:out/x.prn", true},
      {"device:/dev/usb/lp0", true},
      {"pipe:cat > ../x", true},  // a command is the user's own business
      {"none", true},
      {"../outside/x.prn", false},
      {"..", false},
      {"out/../../x.prn", false},
      {"out/..", false},
      {"/tmp/x.prn", false},
      {"file:../x.prn", false},
      {"file:", false},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(pc::settings_check("lpt1.output", c.value, err), c.taken) << c.value << ": " << err;
    if (!c.taken) {
      EXPECT_NE(err.find("file:/PATH"), std::string::npos) << err;
    }
  }
}

// The sink keeps the rule itself, whatever let the value through.
TEST(PrinterOutput, SinkDoesNotWriteOutsideTheMachineDirectory) {
  TestMachine m;
  std::string inside = m.dir() + "/inner";
  std::filesystem::create_directory(inside);
  pc::LptSink sink;
  EXPECT_FALSE(sink.open("../escaped.prn", inside, "lpt1.log"));
  EXPECT_NE(sink.fault(), 0);
  EXPECT_FALSE(std::filesystem::exists(m.dir() + "/escaped.prn"));
  pc::LptSink host;
  ASSERT_TRUE(host.open("file:" + m.dir() + "/named.prn", inside, "lpt1.log"));
  EXPECT_TRUE(host.put('x') && host.flush());
  host.close();
  EXPECT_TRUE(std::filesystem::exists(m.dir() + "/named.prn"));
}

}  // namespace
