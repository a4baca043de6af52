// The fast paths under the print loop (console stores, printer send, key
// poll, clock tick) against the plain steps, which DOSPC_NO_FAST_PATHS
// selects: twindel prints the same file of a few MB on two fresh machines
// and the printer output, the trace and the screens must be the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/dospc_run.h"

namespace {

using testpc::Machine;

// Lines of varying length with every byte value in them, so that bytes
// from 128 on, control bytes and page breaks all go through the loop.
std::string source_text(size_t bytes) {
  std::string s;
  s.reserve(bytes + 200);
  unsigned x = 12345;
  while (s.size() < bytes) {
    x = x * 1103515245u + 12345u;
    size_t len = (x >> 16) % 120;
    for (size_t i = 0; i < len; ++i) s += char((x >> (i % 24)) + i * 37);
    s += "\r\n";
  }
  s.resize(bytes);
  return s;
}

struct Printed {
  int status = -1;
  std::string printer;
  std::vector<std::string> trace;
  std::vector<testpc::Screen> screens;  // key waits, then the end
};

Printed print(const std::vector<std::string>& sets, const std::string& keys, const std::string& text, bool fast) {
  Machine m;
  for (const auto& s : sets) m.set(s);
  m.write_file("C:\\BIG.TXT", text);
  if (!fast) ::setenv("DOSPC_NO_FAST_PATHS", "1", 1);
  testpc::Run r = m.run("twindel", keys, {"BIG.TXT"});
  ::unsetenv("DOSPC_NO_FAST_PATHS");
  Printed p;
  p.status = r.status;
  p.printer = testpc::read_host_file(m.dir() + "/lpt1.prn");
  for (const auto& e : r.events) p.trace.push_back(e.json);
  p.screens = r.key_wait_screens();
  p.screens.push_back(r.screen);
  return p;
}

struct Case {
  const char* name;
  std::vector<std::string> sets;
  std::string keys;
};

const std::string kLpt1Epson = "{wait}1{wait}{Enter}{wait}e{wait}{Enter}";

const Case kCases[] = {
    {"WholeFile", {}, kLpt1Epson},
    {"OtherTypeBytesFrom128AsBlanks", {}, "{wait}1{wait}{Enter}{wait}o{wait}{Enter}"},
    // A byte time moves the clock for every byte: the clock tick and the
    // key poll cannot skip, and the scripted Esc stops after a known byte.
    {"ByteTimeAndEscWhilePrinting", {"lpt1.byte_ms=1"}, kLpt1Epson + "{at 900000}{Esc}"},
    // The status turns to paper out after a million bytes: the rest times out.
    {"StatusChangePending", {"lpt1.status_after=1000000:0x30"}, kLpt1Epson},
};

class PrintFastPaths : public ::testing::TestWithParam<Case> {};

TEST_P(PrintFastPaths, PrinterOutputTraceAndScreensAreThoseOfThePlainSteps) {
  const Case& c = GetParam();
  const std::string text = source_text(3u << 20);
  Printed fast = print(c.sets, c.keys, text, true);
  Printed plain = print(c.sets, c.keys, text, false);
  EXPECT_EQ(fast.status, 0);
  EXPECT_EQ(fast.status, plain.status);
  ASSERT_GT(plain.printer.size(), 100000u) << "the plain run printed";
  EXPECT_TRUE(fast.printer == plain.printer) << "printer output differs: " << fast.printer.size() << " bytes against "
                                             << plain.printer.size();
  ASSERT_EQ(fast.trace.size(), plain.trace.size());
  for (size_t i = 0; i < fast.trace.size(); ++i) ASSERT_EQ(fast.trace[i], plain.trace[i]) << "trace line " << i + 1;
  ASSERT_EQ(fast.screens.size(), plain.screens.size());
  for (size_t i = 0; i < fast.screens.size(); ++i)
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(fast.screens[i].row(row), plain.screens[i].row(row)) << "screen " << i << " row " << row;
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(fast.screens[i].attr_at(col, row), plain.screens[i].attr_at(col, row))
            << "screen " << i << " cell " << col << "," << row;
    }
}

// Without a trace nobody wants the printer's bytes as events: the printer
// send takes its fast path too. The printer output, the exit status and
// the screen dump must be the plain steps'.
struct Untraced {
  int status = -1;
  std::string printer, screen;
};

Untraced print_untraced(const Case& c, const std::string& text, bool fast) {
  Machine m;
  m.write_file("C:\\BIG.TXT", text);
  std::string cmd = "cd " + testpc::shell_quote(m.dir()) + " && ";
  if (!fast) cmd += "DOSPC_NO_FAST_PATHS=1 ";
  cmd += testpc::shell_quote(testpc::bin_dir() + "/dospc") + " --headless --machine . --screen screen.txt";
  for (const auto& s : c.sets) cmd += " --set " + testpc::shell_quote(s);
  cmd += " --keys " + testpc::shell_quote(c.keys) + " " + testpc::shell_quote(testpc::bin_dir() + "/twindel") + " BIG.TXT";
  Untraced u;
  u.status = testpc::shell(cmd).first;
  u.printer = testpc::read_host_file(m.dir() + "/lpt1.prn");
  u.screen = testpc::read_host_file(m.dir() + "/screen.txt");
  return u;
}

TEST_P(PrintFastPaths, UntracedPrinterOutputAndScreenAreThoseOfThePlainSteps) {
  const Case& c = GetParam();
  const std::string text = source_text(3u << 20);
  Untraced fast = print_untraced(c, text, true);
  Untraced plain = print_untraced(c, text, false);
  EXPECT_EQ(fast.status, 0);
  EXPECT_EQ(fast.status, plain.status);
  ASSERT_GT(plain.printer.size(), 100000u) << "the plain run printed";
  EXPECT_TRUE(fast.printer == plain.printer) << "printer output differs: " << fast.printer.size() << " bytes against "
                                             << plain.printer.size();
  ASSERT_FALSE(plain.screen.empty());
  EXPECT_EQ(fast.screen, plain.screen);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintFastPaths, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
