// machine.ini and --set: defaults, overrides, and errors that name the line or key.
#include <gtest/gtest.h>

#include <string>

#include "platform/devices/leave_key.h"
#include "platform/machine/machine.h"

namespace {

TEST(Settings, DefaultIniReadsBackAsTheDefaults) {
  pc::SettingMap m = pc::settings_defaults();
  std::string err;
  ASSERT_TRUE(pc::settings_parse_ini(pc::settings_default_ini(), "machine.ini", m, err)) << err;
  EXPECT_EQ(m, pc::settings_defaults());
  EXPECT_EQ(m["dos.version"], "6.22");
  EXPECT_EQ(m["dos.cwd"], "C:\\");
}

TEST(Settings, IniValuesAndOverrides) {
  pc::SettingMap m = pc::settings_defaults();
  std::string err;
  ASSERT_TRUE(pc::settings_parse_ini("; comment\n[DOS]\n  Version = 3.30 \n[display]\nadapter=ega\n", "machine.ini",
                                     m, err))
      << err;
  EXPECT_EQ(m["dos.version"], "3.30");
  EXPECT_EQ(m["display.adapter"], "ega");
  ASSERT_TRUE(pc::settings_apply("dos.cwd=C:\\DIST", m, err)) << err;
  EXPECT_EQ(m["dos.cwd"], "C:\\DIST");
}

TEST(Settings, ErrorsNameTheLineOrTheKey) {
  struct Case {
    const char* ini;
    const char* expect;
  } cases[] = {
      {"[dos]\nversion = 6.22\nthis is not a setting\n", "machine.ini:3:"},
      {"version = 6.22\n", "machine.ini:1: setting outside a [section]"},
      {"[dos]\nflavour = 1\n", "machine.ini:2: unknown setting 'dos.flavour'"},
      {"[clock]\nmode = sometimes\n", "machine.ini:2: clock.mode"},
      {"[dos\n", "machine.ini:1: malformed section header"},
      {"[dos]\nversion = six\n", "machine.ini:2: dos.version"},
  };
  for (const auto& c : cases) {
    pc::SettingMap m = pc::settings_defaults();
    std::string err;
    EXPECT_FALSE(pc::settings_parse_ini(c.ini, "machine.ini", m, err)) << c.ini;
    EXPECT_EQ(err.rfind(c.expect, 0), 0u) << err;
  }
  const char* bad_sets[] = {"nosuch.key=1",          "dos.version",           "lpt1.status=300",
                            "faults.op=explode",     "faults.action=explode", "terminal.leave_key=x",
                            "terminal.leave_key=ctrl+m", "terminal.leave_key=alt+-", "terminal.colours=8",
                            "lpt2.job_idle_ms=-1"};
  for (const char* s : bad_sets) {
    pc::SettingMap m = pc::settings_defaults();
    std::string err;
    EXPECT_FALSE(pc::settings_apply(s, m, err)) << s;
    EXPECT_FALSE(err.empty());
  }
  pc::SettingMap m = pc::settings_defaults();
  std::string err;
  pc::settings_apply("nosuch.key=1", m, err);
  EXPECT_NE(err.find("nosuch.key"), std::string::npos);
}

// Words are read without case, as keys are, and stored as the services
// expect them; numbers, paths and commands keep what was written.
TEST(Settings, WordsAreReadWithoutCase) {
  pc::SettingMap m = pc::settings_defaults();
  std::string err;
  ASSERT_TRUE(pc::settings_parse_ini("[display]\nadapter = CGA\n[faults]\nop = Write\n[bios]\nrestart = RETURN\n",
                                     "machine.ini", m, err))
      << err;
  EXPECT_EQ(m["display.adapter"], "cga");
  EXPECT_EQ(m["faults.op"], "write");
  EXPECT_EQ(m["bios.restart"], "return");
  ASSERT_TRUE(pc::settings_apply("clock.mode=Virtual", m, err)) << err;
  EXPECT_EQ(m["clock.mode"], "virtual");
  ASSERT_TRUE(pc::settings_apply("lpt1.output=pipe:lp -d Office", m, err)) << err;
  EXPECT_EQ(m["lpt1.output"], "pipe:lp -d Office");
  EXPECT_FALSE(pc::settings_apply("display.adapter=CGAX", m, err));
}

// The leave key's names and the key words they stand for.
TEST(Settings, LeaveKeyNames) {
  const struct {
    const char* name;
    uint16_t word;
  } cases[] = {
      {"ctrl+]", 0x1B1D}, {"Ctrl+Q", 0x1011}, {"ctrl+\\", 0x2B1C}, {"ctrl+_", 0x0C1F},
      {"alt+x", 0x2D00},  {"ALT+Q", 0x1000},  {"alt+1", 0x7800},    {"none", 0},
  };
  for (const auto& c : cases) {
    uint16_t w = 1;
    std::string err;
    EXPECT_TRUE(pc::leave_key_parse(c.name, &w, err)) << c.name << ": " << err;
    EXPECT_EQ(w, c.word) << c.name;
  }
  for (const char* bad : {"", "ctrl+", "ctrl+h", "ctrl+i", "ctrl+[", "ctrl+1", "shift+a", "alt+", "f12"}) {
    uint16_t w = 0;
    std::string err;
    EXPECT_FALSE(pc::leave_key_parse(bad, &w, err)) << bad;
    EXPECT_NE(err.find("terminal.leave_key"), std::string::npos);
  }
  EXPECT_EQ(pc::settings_defaults()["terminal.leave_key"], "ctrl+]");
}

}  // namespace
