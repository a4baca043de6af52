// machine.ini and --set: defaults, overrides, and errors that name the line or key.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine.h"

namespace {

TEST(Settings, DefaultIniReadsBackAsTheDefaults) {
  // The parse starts from a full default map, so a key the text left out would simply keep its
  // default. The comparison below catches a key the text sets to some other value.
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
  // The section and key are in mixed case with blanks around the value, yet the entry must land
  // under "dos.version" as exactly "3.30"; the comment line adds nothing.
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
  // Each case gets a fresh map and error string, so a failed parse cannot affect the next one.
  for (const auto& c : cases) {
    pc::SettingMap m = pc::settings_defaults();
    std::string err;
    EXPECT_FALSE(pc::settings_parse_ini(c.ini, "machine.ini", m, err)) << c.ini;
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the expected text; what follows it is free.
    EXPECT_EQ(err.rfind(c.expect, 0), 0u) << err;
  }
  // An unknown key, an assignment without "=", and three values that their keys refuse.
  const char* bad_sets[] = {"nosuch.key=1", "dos.version", "lpt1.status=300", "faults.op=explode",
                            "faults.action=explode"};
  for (const char* s : bad_sets) {
    pc::SettingMap m = pc::settings_defaults();
    std::string err;
    EXPECT_FALSE(pc::settings_apply(s, m, err)) << s;
    EXPECT_FALSE(err.empty());
  }
  pc::SettingMap m = pc::settings_defaults();
  std::string err;
  // The result is ignored here because the loop above has already checked the refusal; only the
  // wording matters.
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
  // The capital in "Office" and the blanks must survive, since lowering the case of a command
  // would change its meaning.
  ASSERT_TRUE(pc::settings_apply("lpt1.output=pipe:lp -d Office", m, err)) << err;
  EXPECT_EQ(m["lpt1.output"], "pipe:lp -d Office");
  // The whole word has to match: beginning with a valid adapter name is not enough.
  EXPECT_FALSE(pc::settings_apply("display.adapter=CGAX", m, err));
}

}  // namespace
