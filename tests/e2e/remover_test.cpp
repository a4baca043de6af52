// The old-version remover end to end: the first screen and its keys, the
// cleaner started as a child, the CONFIG.SYS update with its backup, the
// error endings, and the typing effect as the trace records it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/guard_word.h"
#include "tests/support/dospc_run.h"

namespace {

const std::string kConfig = "FILES=30\r\nINSTALL=C:\\TRELMO3\\BOSTAR3.EXE\r\nBUFFERS=20\r\n";
const std::string kConfigWithout = "FILES=30\r\nBUFFERS=20\r\n";

std::string cleaner_bytes() {
  std::ifstream in(testpc::bin_dir() + "/sovlan", std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The remover in C:\TRELMO4 with the cleaner beside it, as the installer
// leaves them.
class Remover : public ::testing::Test {
 protected:
  void SetUp() override {
    m.write_file("C:\\TRELMO4\\PEXTRO.EXE", "");
    m.write_file("C:\\TRELMO4\\SOVLAN.EXE", cleaner_bytes());
    m.set("dos.cwd=C:\\TRELMO4");
  }
  void make_version3() {
    m.write_file("C:\\TRELMO3\\BOSTAR3.EXE", "b");
    m.write_file("C:\\TRELMO3\\GREMP3.EXE", "g");
    m.write_file("C:\\TRELMO3\\DOCS\\README.TXT", "r");
    m.attrib("C:\\TRELMO3\\GREMP3.EXE", "+R");
  }
  testpc::Run remove(const std::string& keys) {
    auto run = m.run("pextro", keys);
    EXPECT_TRUE(run.launcher_stderr.empty()) << run.launcher_stderr;
    return run;
  }
  // The progress box: screen rows 20-22, columns 6-69.
  static std::vector<std::string> box(const testpc::Screen& s) {
    std::vector<std::string> rows;
    for (int r = 20; r <= 22; r++) {
      std::string row = s.cells(6, r, 64);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
  static bool blank_white_on_black(const testpc::Screen& s) {
    for (int r = 1; r <= 25; r++) {
      if (s.row(r) != std::string(80, ' ')) return false;
      for (int c = 1; c <= 80; c++)
        if (s.attr_at(c, r) != 0x0F) return false;
    }
    return s.cursor_col == 1 && s.cursor_row == 1;
  }
  testpc::Machine m;
};

TEST_F(Remover, FirstScreen) {
  m.write_file("C:\\CONFIG.SYS", kConfig);
  auto run = remove("{wait}{Esc}");
  auto screens = run.key_wait_screens();
  ASSERT_EQ(screens.size(), 1u);
  const testpc::Screen& s = screens[0];
  const struct {
    int row;
    const char* text;
  } rows[] = {
      {6, " THIS PROGRAM WILL SEARCH YOUR HARD DISK FOR PREVIOUS"},
      {7, " INSTALLATION OF TRELMO (By Trelmo v3.0)"},
      {8, " Trelmo versions that are older than 3.0 are not dealt with."},
      {10, " If Trelmo v3.0 is found:"},
      {11, " \u221A The directory and its contents of original installation"},
      {12, "   will be deleted."},
      {13, " \u221A Lines in config.sys written by Trelmo3 will be updated."},
      {15, " This program assumes that all files are in original format and"},
      {16, " location as Trelmo v3.0 intended."},
      {18, " Your original CONFIG.SYS file will be saved as CONFIG.$$$"},
      {19, " \u25BA If you wish to keep older version hit Esc now."},
      {20, " \u25BA To remove older installation, hit any other key and sit back."},
  };
  for (const auto& r : rows) {
    std::string text = r.text;
    std::string cells = s.cells(5, r.row, 66);
    EXPECT_EQ(cells.substr(0, text.size()), text) << r.row;
  }
  std::string footer = s.cells(5, 22, 66);
  EXPECT_EQ(footer.substr(0, 8), "    \u25BA ");
  EXPECT_NE(footer.find(" \u25C4"), std::string::npos) << footer;
  for (int r = 5; r <= 23; r++) {
    EXPECT_EQ(s.attr_at(5, r), 0x71) << r;   // blue on light grey
    EXPECT_EQ(s.attr_at(70, r), 0x71) << r;
    EXPECT_EQ(s.attr_at(4, r), 0x07) << r;   // outside: as the screen started
  }
}

TEST_F(Remover, EscLeavesEverythingAsItWas) {
  make_version3();
  m.write_file("C:\\CONFIG.SYS", kConfig);
  auto run = remove("{Esc}");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(blank_white_on_black(run.screen));
  EXPECT_EQ(m.read_file("C:\\CONFIG.SYS"), kConfig);
  EXPECT_FALSE(m.exists("C:\\CONFIG.$$$"));
  EXPECT_TRUE(m.exists("C:\\TRELMO3\\GREMP3.EXE"));
  EXPECT_TRUE(run.of("spawn").empty());
}

// Any other key is dropped together with the keys behind it, an Enter
// among them; only a later Enter (or Esc) counts.
TEST_F(Remover, OtherKeysAreDiscardedWithEverythingBehindThem) {
  make_version3();
  m.write_file("C:\\CONFIG.SYS", kConfig);
  auto run = remove("a{F1}{Enter}{wait}{Esc}");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.key_wait_screens().size(), 1u);
  EXPECT_EQ(m.read_file("C:\\CONFIG.SYS"), kConfig);
  EXPECT_TRUE(m.exists("C:\\TRELMO3"));

  run = remove("q{wait}{Enter}{wait}x");
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(m.exists("C:\\TRELMO3"));
}

TEST_F(Remover, NoVersion3NeedsNoCleaner) {
  std::remove(m.host_path("C:\\TRELMO4\\SOVLAN.EXE").c_str());
  m.write_file("C:\\CONFIG.SYS", kConfig);
  auto run = remove("{Enter}{wait}x{Esc}");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.of("spawn").empty());
  EXPECT_EQ(m.read_file("C:\\CONFIG.$$$"), kConfig);
  EXPECT_EQ(m.read_file("C:\\CONFIG.SYS"), kConfigWithout);
  EXPECT_FALSE(m.exists("C:\\CONFIG.NEW"));
  auto screens = run.key_wait_screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(box(screens[0]), (std::vector<std::string>{" Your original CONFIG.SYS is saved as CONFIG.$$$",
                                                       " All changes will take effect when computer is rebooted.",
                                                       " COMPLETE. Hit any to quit."}));
  EXPECT_EQ(screens[0].attr_at(6, 20), 0x1F);  // white on blue
  EXPECT_EQ(screens[0].attr_at(5, 20), 0x71);  // the grey column beside the box
  // The key behind the answer is read away too; the screen is reset.
  EXPECT_EQ(run.of("key").size(), 3u);
  EXPECT_TRUE(blank_white_on_black(run.screen));
}

TEST_F(Remover, Version3IsRemovedThroughTheCleaner) {
  make_version3();
  m.write_file("C:\\CONFIG.SYS", kConfig);
  auto run = remove("{Enter}{wait}x");
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(m.exists("C:\\TRELMO3"));
  EXPECT_EQ(m.read_file("C:\\CONFIG.SYS"), kConfigWithout);
  EXPECT_EQ(m.read_file("C:\\CONFIG.$$$"), kConfig);

  auto spawns = run.of("spawn");
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].str("program"), "sovlan.exe");
  EXPECT_NE(spawns[0].json.find("\"args\":[\"\\\\TRELMO3\",\"" + std::string(guard_word) + "\"]"),
            std::string::npos)
      << spawns[0].json;
  std::vector<std::string> starts;
  for (const auto& e : run.of("start")) starts.push_back(e.str("program"));
  EXPECT_EQ(starts, (std::vector<std::string>{"pextro", "sovlan.exe"}));  // argument 0 as the child sees it
  auto ends = run.of("spawn_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].num("code"), 0);
}

// With no CONFIG.SYS the run ends after the progress messages, the box
// left on the screen, which shows what was typed about the cleaner.
TEST_F(Remover, CleanerOutcomeIsReported) {
  const struct {
    const char* what;
    std::string cleaner;  // "" = the real one
    bool hidden_file;
    const char* line;
  } cases[] = {
      {"removed", "", false, " Version 3.0 removed from hard disk."},
      {"a hidden file stays", "", true, " Old directory could not be removed completely!"},
      {"cleaner cannot start", "not a program\r\n", false, " Old directory could not be removed completely!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testpc::Machine fresh;
    fresh.write_file("C:\\TRELMO4\\SOVLAN.EXE", c.cleaner.empty() ? cleaner_bytes() : c.cleaner);
    fresh.set("dos.cwd=C:\\TRELMO4");
    fresh.write_file("C:\\TRELMO3\\BOSTAR3.EXE", "b");
    if (c.hidden_file) {
      fresh.write_file("C:\\TRELMO3\\H.DAT", "h");
      fresh.attrib("C:\\TRELMO3\\H.DAT", "+H");
    }
    auto run = fresh.run("pextro", "{Enter}");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stderr_text, "c:\\CONFIG.SYS: No such file or directory\n");
    auto rows = box(run.screen);
    EXPECT_EQ(rows[0], " Deleting entire directory of old installation...");
    EXPECT_EQ(rows[1], c.line);
    // Standard error goes on at the cursor, behind the last message.
    EXPECT_EQ(rows[2], " Now searching CONFIG.SYS file for old commands...c:\\CONFIG.SYS:");
  }
}

// Started from A: with version 3 on C:, the cleaner finds no \TRELMO3 on A:
// and fails; C:'s CONFIG.SYS is updated all the same.
TEST_F(Remover, RunFromAnotherDrive) {
  make_version3();
  m.write_file("C:\\CONFIG.SYS", kConfig);
  m.write_file("A:\\SOVLAN.EXE", cleaner_bytes());
  m.set("dos.cwd=A:\\");
  auto run = remove("{Enter}{wait}x");
  EXPECT_EQ(run.status, 0);
  auto ends = run.of("spawn_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].num("code"), 255);
  EXPECT_TRUE(m.exists("C:\\TRELMO3\\GREMP3.EXE"));
  EXPECT_EQ(m.read_file("C:\\CONFIG.SYS"), kConfigWithout);
}

TEST_F(Remover, CleanerMissingIsTheErrorEnding) {
  make_version3();
  std::remove(m.host_path("C:\\TRELMO4\\SOVLAN.EXE").c_str());
  m.write_file("C:\\CONFIG.SYS", kConfig);
  auto run = remove("{Enter}{wait}x");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stdout_text, "\n\nERROR: Deletion module not found in current directory!\n\nPress any key to end.");
  EXPECT_TRUE(blank_white_on_black(run.screen));
  EXPECT_TRUE(run.of("spawn").empty());
  EXPECT_EQ(m.read_file("C:\\CONFIG.SYS"), kConfig);
  EXPECT_FALSE(m.exists("C:\\CONFIG.$$$"));
  EXPECT_TRUE(m.exists("C:\\TRELMO3\\GREMP3.EXE"));
}

TEST_F(Remover, ConfigSysTable) {
  const std::string x511(511, 'X');
  const std::string v3 = "INSTALL=C:\\TRELMO3\\BOSTAR3.EXE";
  const struct {
    const char* what;
    std::string config, updated, backup;
  } cases[] = {
      {"small letters and a parameter", "FILES=30\r\ninstall=c:\\trelmo3\\bostar3.exe /k\r\nDOS=HIGH\r\n",
       "FILES=30\r\nDOS=HIGH\r\n", "FILES=30\r\ninstall=c:\\trelmo3\\bostar3.exe /k\r\nDOS=HIGH\r\n"},
      {"blanks behind the line", "INSTALL=C:\\trelmo3\\bostar3.exe   \r\nA\r\n", "A\r\n",
       "INSTALL=C:\\trelmo3\\bostar3.exe   \r\nA\r\n"},
      {"indented line kept", "  " + v3 + "\r\nA\r\n", "  " + v3 + "\r\nA\r\n", "  " + v3 + "\r\nA\r\n"},
      {"a shorter line kept", "INSTALL=C:\\TRELMO3\\BOSTAR3.EX\r\n", "INSTALL=C:\\TRELMO3\\BOSTAR3.EX\r\n",
       "INSTALL=C:\\TRELMO3\\BOSTAR3.EX\r\n"},
      {"the last line without a line end", "A\r\n" + v3, "A\r\n", "A\r\n" + v3},
      {"LF alone becomes CR LF", "A\n" + v3 + "\nB\n", "A\r\nB\r\n", "A\r\n" + v3 + "\r\nB\r\n"},
      // 511 characters are one piece; the rest of the line is a piece of its own.
      {"a line over 511 characters", x511 + v3 + "\r\nNEXT\r\n", x511 + "NEXT\r\n", x511 + v3 + "\r\nNEXT\r\n"},
      {"the version-3 line across two pieces", x511.substr(1) + v3 + "\r\n", x511.substr(1) + v3 + "\r\n",
       x511.substr(1) + v3 + "\r\n"},
      {"Ctrl-Z in the middle", "A\r\nB\x1A" "C\r\n" + v3 + "\r\n", "A\r\nB", "A\r\nB"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m.write_file("C:\\CONFIG.SYS", c.config);
    auto run = remove("{Enter}{wait}x");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(m.read_file("C:\\CONFIG.SYS"), c.updated);
    EXPECT_EQ(m.read_file("C:\\CONFIG.$$$"), c.backup);
    EXPECT_FALSE(m.exists("C:\\CONFIG.NEW"));
  }
}

TEST_F(Remover, SecondRunBacksUpWhatTheFirstLeft) {
  m.write_file("C:\\CONFIG.SYS", kConfig);
  EXPECT_EQ(remove("{Enter}{wait}x").status, 0);
  EXPECT_EQ(remove("{Enter}{wait}x").status, 0);
  EXPECT_EQ(m.read_file("C:\\CONFIG.$$$"), kConfigWithout);
  EXPECT_EQ(m.read_file("C:\\CONFIG.SYS"), kConfigWithout);
}

// Each CONFIG.SYS file that cannot be opened or created: the error report,
// code 1, the screen left as it is.
TEST_F(Remover, ConfigFilesThatCannotBeOpened) {
  const struct {
    int open_at;  // which open fails
    int error;
    std::string report;
    bool backup_written;
  } cases[] = {
      {1, 2, "c:\\CONFIG.SYS: No such file or directory\n", false},
      {2, 5, "c:\\CONFIG.$$$: Permission denied\n", false},
      {3, 4, "c:\\CONFIG.NEW: Too many open files\n", true},
      {4, 99, "c:\\CONFIG.SYS: Unknown error\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    testpc::Machine fresh;
    fresh.write_file("C:\\CONFIG.SYS", kConfig);
    fresh.set("faults.op=open");
    fresh.set("faults.at=" + std::to_string(c.open_at));
    fresh.set("faults.error=" + std::to_string(c.error));
    auto run = fresh.run("pextro", "{Enter}");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stderr_text, c.report);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(fresh.read_file("C:\\CONFIG.SYS"), kConfig);
    EXPECT_EQ(fresh.exists("C:\\CONFIG.$$$") && fresh.read_file("C:\\CONFIG.$$$") == kConfig, c.backup_written);
    EXPECT_EQ(run.screen.attr_at(6, 20), 0x1F);  // the progress box stays
  }
  testpc::Machine none;
  auto run = none.run("pextro", "{Enter}");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stderr_text, "c:\\CONFIG.SYS: No such file or directory\n");
}

// A copy of CONFIG.SYS that cannot be completed (a full disk, a read or
// close that fails) stops the update before CONFIG.SYS is touched: the
// error report for the file that failed, code 1, no cut copy left behind.
TEST_F(Remover, CopyThatCannotBeCompletedLeavesConfigSysAsItWas) {
  const struct {
    const char* what;
    std::vector<std::string> faults;
    std::string report;
    bool backup_kept;
  } cases[] = {
      // The streams write only when they are closed: write 1 is the backup's, write 2 the new file's.
      {"disk full on every write", {"faults.op=write", "faults.count=0", "faults.error=28"},
       "c:\\CONFIG.$$$: No space left on device\n", false},
      {"disk full writing the new file", {"faults.op=write", "faults.at=2", "faults.error=28"},
       "c:\\CONFIG.NEW: No space left on device\n", true},
      {"every read fails", {"faults.op=read", "faults.count=0"}, "c:\\CONFIG.SYS: Permission denied\n", false},
      // Reads 1 and 2 are the backup's (the bytes, then the end).
      {"a read of the second pass fails", {"faults.op=read", "faults.at=3"}, "c:\\CONFIG.SYS: Permission denied\n",
       true},
      {"closing the backup fails", {"faults.op=close", "faults.at=1", "faults.error=28"},
       "c:\\CONFIG.$$$: No space left on device\n", false},
      {"closing the new file fails", {"faults.op=close", "faults.at=3", "faults.error=28"},
       "c:\\CONFIG.NEW: No space left on device\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testpc::Machine fresh;
    fresh.write_file("C:\\CONFIG.SYS", kConfig);
    for (const auto& f : c.faults) fresh.set(f);
    auto run = fresh.run("pextro", "{Enter}{wait}x");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stderr_text, c.report);
    EXPECT_EQ(fresh.read_file("C:\\CONFIG.SYS"), kConfig);
    EXPECT_EQ(fresh.exists("C:\\CONFIG.$$$"), c.backup_kept);
    if (c.backup_kept) {
      EXPECT_EQ(fresh.read_file("C:\\CONFIG.$$$"), kConfig);
    }
    EXPECT_FALSE(fresh.exists("C:\\CONFIG.NEW"));
    EXPECT_TRUE(run.key_wait_screens().empty());  // no COMPLETE, no key asked for
    EXPECT_EQ(box(run.screen)[2].rfind(" Now searching CONFIG.SYS file for old commands...", 0), 0u);
  }
}

// CONFIG.SYS missing and the backup there: what a run cut short between
// its delete and its rename leaves, and what "Copy CONFIG.$$$ to
// CONFIG.SYS" asks the user to mend. The backup is then the only copy of
// the start-up file and is never deleted.
TEST_F(Remover, BackupIsKeptWhenConfigSysIsMissing) {
  m.write_file("C:\\CONFIG.$$$", kConfig);
  m.write_file("C:\\CONFIG.NEW", kConfigWithout);
  auto run = remove("{Enter}{wait}x");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stderr_text, "c:\\CONFIG.SYS: No such file or directory\n");
  EXPECT_EQ(m.read_file("C:\\CONFIG.$$$"), kConfig);
  EXPECT_EQ(m.read_file("C:\\CONFIG.NEW"), kConfigWithout);
  EXPECT_FALSE(m.exists("C:\\CONFIG.SYS"));
}

// The new file cannot take CONFIG.SYS's place: the old file is there again,
// the program says so and ends with code 1.
TEST_F(Remover, UpdateThatCannotBePutInPlace) {
  const struct {
    const char* fault;
    const char* line;
  } cases[] = {
      {"faults.op=rename", " CONFIG.SYS update failed! Your CONFIG.SYS is unchanged."},
      {"faults.op=delete", " CONFIG.SYS update failed! Your CONFIG.SYS is unchanged."},
  };
  const std::string lf_config = "FILES=30\nINSTALL=C:\\TRELMO3\\BOSTAR3.EXE\nBUFFERS=20\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    testpc::Machine fresh;
    fresh.write_file("C:\\CONFIG.SYS", lf_config);
    fresh.set(c.fault);
    auto run = fresh.run("pextro", "{Enter}{wait}x");
    EXPECT_EQ(run.status, 1);
    // After a failed delete the file was never touched; after a failed
    // rename it is the backup, with CR LF line ends.
    std::string expected = std::string(c.fault) == "faults.op=delete" ? lf_config : kConfig;
    EXPECT_EQ(fresh.read_file("C:\\CONFIG.SYS"), expected);
    EXPECT_EQ(fresh.read_file("C:\\CONFIG.$$$"), kConfig);
    auto rows = box(run.screen);
    EXPECT_EQ(rows[2], c.line);
    EXPECT_EQ(rows[1], " Now searching CONFIG.SYS file for old commands...");
    EXPECT_TRUE(run.key_wait_screens().empty());
  }
}

// "\r\n Trelmo v3.0 not found." from the trace: 24 characters of 40 ms
// each, silent up to index 15 (3-18 Hz), then 19 Hz rising by one per
// character; silence and 500 ms after the last.
TEST_F(Remover, TypingEffectInTheTrace) {
  m.write_file("C:\\CONFIG.SYS", kConfig);
  auto run = remove("{Enter}{wait}x");
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> sound;
  long long start = -1, silence_at = -1;
  bool after_pause = false;
  for (const auto& e : run.events) {
    if (e.ev == "wait" && e.num("ms") == 1000) {
      after_pause = true;
      start = e.t + 1000;
      continue;
    }
    if (!after_pause) continue;
    if (e.ev == "wait") sound.push_back("w" + std::to_string(e.num("ms")));
    if (e.ev == "tone") sound.push_back("t" + std::to_string(e.num("hz")));
    if (e.ev == "silence") {
      sound.push_back("s");
      silence_at = e.t;
    }
    if (e.ev == "silence") break;
  }
  std::vector<std::string> expected;
  const std::string message = "\r\n Trelmo v3.0 not found.";
  for (unsigned i = 0; i < message.size(); i++) {
    if (i + 3 > 18) expected.push_back("t" + std::to_string(i + 3));
    expected.push_back("w40");
  }
  expected.push_back("s");
  EXPECT_EQ(sound, expected);
  EXPECT_EQ(silence_at - start, 40 * (long long)message.size());
  // Then the half second, and the next message.
  bool seen_silence = false;
  for (size_t i = 0; i + 1 < run.events.size(); i++) {
    if (run.events[i].ev == "silence" && !seen_silence) {
      seen_silence = true;
      EXPECT_EQ(run.events[i + 1].ev, "wait");
      EXPECT_EQ(run.events[i + 1].num("ms"), 500);
    }
  }
}

}  // namespace
