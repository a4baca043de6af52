// The installer's CONFIG.SYS update end to end: the new lines, the old
// lines kept and dropped, the backup, the missing file with its warning,
// and every step that can fail leaving the start-up file as it was.
#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "tests/e2e/installer_fixture.h"

namespace installer_test {
namespace {

const std::string kInstall = "INSTALL=C:\\TRELMO4\\BOSTAR4.EXE\r\n";
const std::string kSwitches = "SWITCHES=/N/F\r\n";

// The screen once the copies are done: table, last file line, green bar.
Expected copied_screen() {
  Expected e = title_screen();
  put_table_head(e, file_line(18), BLACK_ON_GREY);
  put_bar(e, GREEN_ON_GREY);
  return e;
}

Expected with_status_lines(Expected e, const std::vector<std::string>& lines, uint8_t attr) {
  e.fill(scol(2), srow(12), scol(78), srow(11 + (int)lines.size()), U' ', attr);
  e.rows(scol(2), srow(12), lines, attr);
  return e;
}

const std::vector<std::string> kSuccessLines = {"INSTALLATION WAS SUCCESSFUL.",
                                                "Your original CONFIG.SYS is saved as CONFIG.$$$",
                                                "PRESS ANY KEY TO CONTINUE."};

TEST(InstallerConfig, NewStartUpFileFromTheOldOne) {
  struct Case {
    const char* name;
    const char* version;
    std::string old_file;
    std::string new_file;
  };
  const std::string long_kept = "REM " + std::string(296, 'z') + "\r\n";
  const std::string long_first = "REM " + std::string(251, 'x');  // 255 characters
  const Case cases[] = {
      {"DEVICE, install and FILES under DOS 5", "5.0",
       "DEVICE=C:\\DOS\\HIMEM.SYS\r\ninstall=C:\\DOS\\SHARE.EXE\r\nFILES=30\r\n",
       kInstall + "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n"},
      {"the same under DOS 6", "6.22", "DEVICE=C:\\DOS\\HIMEM.SYS\r\ninstall=C:\\DOS\\SHARE.EXE\r\nFILES=30\r\n",
       kSwitches + kInstall + "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n"},
      {"an old SWITCHES line under DOS 5", "5.0", "SWITCHES=/F\r\nBUFFERS=20\r\n", kInstall + "BUFFERS=20\r\n"},
      {"an old switches line under DOS 6", "6.22", "switches=/w\r\nBUFFERS=20\r\n",
       kSwitches + kInstall + "BUFFERS=20\r\n"},
      {"no line end at the end", "5.0", "FILES=30\r\nBUFFERS=20", kInstall + "FILES=30\r\nBUFFERS=20"},
      {"a Ctrl-Z before the physical end", "5.0", "FILES=30\r\nBUF\x1A" "FERS=20\r\nSHELL=X\r\n",
       kInstall + "FILES=30\r\nBUF"},
      {"lines ended by LF alone", "5.0", "FILES=30\nBUFFERS=20\n", kInstall + "FILES=30\r\nBUFFERS=20\r\n"},
      {"a 300-character line", "5.0", long_kept + "FILES=30\r\n", kInstall + long_kept + "FILES=30\r\n"},
      // Its second piece begins with IN: dropped with the line end it holds.
      {"a 300-character line whose second piece begins with IN", "5.0",
       long_first + "INSTALL=OLD.EXE" + std::string(30, 'y') + "\r\nFILES=30\r\n",
       kInstall + long_first + "FILES=30\r\n"},
      {"IN and SW lines of every kind, indented ones kept", "6.22",
       " INSTALL=A.EXE\r\n\tSWITCHES=/F\r\nINCLUDE=MENU\r\nInstallHigh=B.EXE\r\nsW\r\nI\r\nS\r\nREM IN\r\n",
       kSwitches + kInstall + " INSTALL=A.EXE\r\n\tSWITCHES=/F\r\nI\r\nS\r\nREM IN\r\n"},
      {"an empty file", "6.22", "", kSwitches + kInstall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    DistOptions o;
    o.config_sys = c.old_file.c_str();
    make_distribution(m, o);
    m.set(std::string("dos.version=") + c.version);
    testpc::Run run = m.run("installer", kInstallKeys);
    EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
    EXPECT_EQ(read_nocase(m, "C:\\CONFIG.SYS"), c.new_file);
    EXPECT_EQ(read_nocase(m, "C:\\CONFIG.$$$"), c.old_file);
    EXPECT_FALSE(exists_nocase(m, "C:\\CONFIG.NEW"));
    auto screens = run.key_wait_screens();
    ASSERT_EQ(screens.size(), 2u);
    expect_screen(screens[1], with_status_lines(copied_screen(), kSuccessLines, BLUE_ON_GREY), scol(28), srow(14));
  }
}

TEST(InstallerConfig, TwoInstallationsLeaveOneInstallLine) {
  Machine m;
  make_distribution(m);
  m.set("dos.version=5.0");
  ASSERT_EQ(m.run("installer", kInstallKeys).status, pc::EXIT_RESTARTED);
  const std::string first = kInstall + "FILES=30\r\n";
  EXPECT_EQ(read_nocase(m, "C:\\CONFIG.SYS"), first);
  m.set("dos.version=6.22");
  ASSERT_EQ(m.run("installer", kInstallKeys).status, pc::EXIT_RESTARTED);
  EXPECT_EQ(read_nocase(m, "C:\\CONFIG.SYS"), kSwitches + kInstall + "FILES=30\r\n");
  EXPECT_EQ(read_nocase(m, "C:\\CONFIG.$$$"), first);  // the first installation's file
}

TEST(InstallerConfig, MissingStartUpFileIsCreatedWithAWarning) {
  for (const char* version : {"5.0", "6.22"}) {
    SCOPED_TRACE(version);
    Machine m;
    DistOptions o;
    o.config_sys = nullptr;
    make_distribution(m, o);
    m.set(std::string("dos.version=") + version);
    testpc::Run run = m.run("installer", "{wait}x{wait}k{wait}k");
    EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
    EXPECT_EQ(read_nocase(m, "C:\\CONFIG.SYS"), (version[0] == '6' ? kSwitches : "") + kInstall);
    EXPECT_FALSE(exists_nocase(m, "C:\\CONFIG.$$$"));
    EXPECT_FALSE(exists_nocase(m, "C:\\CONFIG.NEW"));

    auto screens = run.key_wait_screens();
    ASSERT_EQ(screens.size(), 3u);
    Expected warning = with_status_lines(copied_screen(),
                                         {"WARNING: CONFIG.SYS FILE WAS NOT FOUND.",
                                          "THE FILE WILL BE CREATED AND PLACED IN C:\\",
                                          "Press a key to end to continue."},
                                         BLUE_ON_GREY);
    expect_screen(screens[1], warning, scol(33), srow(14));
    // The success lines stand on the whole screen in white on black, over
    // the frame and the warning.
    Expected success = warning;
    success.fill(2, 12, 80, 14, U' ', WHITE_ON_BLACK);
    success.rows(2, 12, kSuccessLines, WHITE_ON_BLACK);
    expect_screen(screens[2], success, 28, 14);
    EXPECT_EQ(sound_and_waits(run, index_of(run, "key", 1), index_of(run, "key", 2)),
              repeat({"tone 1000", "wait 100", "silence", "tone 500", "wait 100", "silence"}, 3));
    EXPECT_EQ(run.of("restart").size(), 1u);
  }
}

// When the new start-up file cannot be put in place, the old one stays as
// it was and the installation ends with a warning instead of a success that
// would leave the machine unprotected at boot.
TEST(InstallerConfig, UpdateThatCannotBeCompletedLeavesTheStartUpFileAsItWas) {
  const std::string old_file = "DEVICE=HIMEM.SYS\r\nINSTALL=C:\\OLD\\X.EXE\r\n";
  struct Case {
    const char* name;
    bool old_present;
    const char* fault;  // "op:at", for the installer's own host operations
    const char* read_only;      // a file made read-only before the run
    std::string read_only_bytes;
    bool old_is_directory;
  };
  // Nineteen copies: 38 opens, 38 reads (the bytes, then the end), 19 writes.
  const Case cases[] = {
      {"CONFIG.SYS that cannot be opened", true, "", nullptr, "", true},
      {"CONFIG.SYS that cannot be read", true, "read:39", nullptr, "", false},
      {"config.new that cannot be made", true, "", "C:\\CONFIG.NEW", "stale", false},
      {"disk full writing config.new", true, "write:20", nullptr, "", false},
      {"an old backup that cannot be deleted", true, "", "C:\\CONFIG.$$$", "older backup", false},
      {"the second rename", true, "rename:2", nullptr, "", false},
      {"no CONFIG.SYS, and none can be made", false, "open:40", nullptr, "", false},
      {"no CONFIG.SYS, and a full disk", false, "write:20", nullptr, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    DistOptions o;
    o.config_sys = c.old_present && !c.old_is_directory ? old_file.c_str() : nullptr;
    make_distribution(m, o);
    if (c.old_is_directory) m.make_dir("C:\\CONFIG.SYS");
    if (c.read_only) {
      m.write_file(c.read_only, c.read_only_bytes);
      m.attrib(c.read_only, "+R");
    }
    if (*c.fault) {
      std::string f = c.fault;
      m.set("faults.op=" + f.substr(0, f.find(':')));
      m.set("faults.at=" + f.substr(f.find(':') + 1));
      m.set("faults.error=28");
    }
    testpc::Run run = m.run("installer", kInstallKeys);
    EXPECT_EQ(run.status, 1);

    if (c.old_is_directory) {
      EXPECT_TRUE(std::filesystem::is_directory(m.host_path("C:\\CONFIG.SYS")));
    } else if (c.old_present) {
      EXPECT_EQ(read_nocase(m, "C:\\CONFIG.SYS"), old_file);
    } else {
      EXPECT_FALSE(exists_nocase(m, "C:\\CONFIG.SYS"));
    }
    const std::string ro = c.read_only ? c.read_only : "";
    if (ro == "C:\\CONFIG.NEW")
      EXPECT_EQ(read_nocase(m, "C:\\CONFIG.NEW"), "stale");
    else
      EXPECT_FALSE(exists_nocase(m, "C:\\CONFIG.NEW"));
    if (ro == "C:\\CONFIG.$$$")
      EXPECT_EQ(read_nocase(m, "C:\\CONFIG.$$$"), "older backup");
    else
      EXPECT_FALSE(exists_nocase(m, "C:\\CONFIG.$$$"));

    auto screens = run.key_wait_screens();
    ASSERT_EQ(screens.size(), 2u);
    expect_screen(screens[1],
                  with_status_lines(copied_screen(),
                                    {"WARNING: CONFIG.SYS COULD NOT BE UPDATED!",
                                     "THE PROTECTION WILL NOT START WHEN THE COMPUTER BOOTS.",
                                     "YOU SHOULD RUN INSTALLATION AGAIN.", "Press a key to end."},
                                    RED_ON_GREY),
                  scol(21), srow(15));
    expect_screen(run.screen, Expected(WHITE_ON_BLACK), 1, 1);
    // No success tones, no picture, no restart.
    EXPECT_EQ(run.of("tone").size(), 49u + 19u);
    EXPECT_TRUE(run.of("spawn").empty());
    EXPECT_TRUE(run.of("restart").empty());
    // Every file was installed all the same.
    for (int i = 0; i < 19; ++i) expect_bytes(m.read_file(kTable[i].destination), source_bytes(i), kTable[i].destination);
  }
}

// The failure endings that name the backup: the start-up file lives on only
// as CONFIG.$$$ (the undo of the first rename failed too), or a run finds
// CONFIG.SYS missing with a CONFIG.$$$ beside it, which may be the user's
// only start-up file and is kept untouched. And an open of an existing
// CONFIG.SYS that fails with "No such file or directory" is no missing file:
// nothing is created over it, and no text speaks of a backup.
TEST(InstallerConfig, FailuresThatLeaveTheStartUpFileInTheBackup) {
  const std::string old_file = "DEVICE=HIMEM.SYS\r\nINSTALL=C:\\OLD\\X.EXE\r\n";
  const std::vector<std::string> kUpdateFailed = {
      "WARNING: CONFIG.SYS COULD NOT BE UPDATED!", "THE PROTECTION WILL NOT START WHEN THE COMPUTER BOOTS.",
      "YOU SHOULD RUN INSTALLATION AGAIN.", "Press a key to end."};
  struct Case {
    const char* name;
    const char* config_sys;  // nullptr: none
    const char* backup;      // nullptr: none
    std::vector<std::string> faults;
    const char* config_sys_after;  // nullptr: none
    const char* backup_after;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the second rename and its undo fail", old_file.c_str(), nullptr,
       {"faults.op=rename", "faults.at=2", "faults.count=0"}, nullptr, old_file.c_str(),
       {"WARNING: CONFIG.SYS COULD NOT BE UPDATED!", "YOUR CONFIG.SYS IS SAVED AS CONFIG.$$$ BUT COULD NOT BE PUT BACK.",
        "COPY C:\\CONFIG.$$$ TO C:\\CONFIG.SYS BEFORE THE COMPUTER BOOTS AGAIN.", "Press a key to end."}},
      {"CONFIG.SYS missing, CONFIG.$$$ there", nullptr, old_file.c_str(), {}, nullptr, old_file.c_str(),
       {"WARNING: CONFIG.SYS FILE WAS NOT FOUND, BUT CONFIG.$$$ IS THERE.",
        "CONFIG.$$$ MAY HOLD YOUR START-UP FILE: NOTHING WAS CHANGED.",
        "COPY C:\\CONFIG.$$$ TO C:\\CONFIG.SYS AND RUN INSTALLATION AGAIN.", "Press a key to end."}},
      // Nineteen copies take 38 opens; open 39 is CONFIG.SYS's.
      {"CONFIG.SYS there, its open fails with error 2", old_file.c_str(), nullptr,
       {"faults.op=open", "faults.at=39", "faults.error=2"}, old_file.c_str(), nullptr, kUpdateFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    DistOptions o;
    o.config_sys = c.config_sys;
    make_distribution(m, o);
    if (c.backup) m.write_file("C:\\CONFIG.$$$", c.backup);
    for (const auto& f : c.faults) m.set(f);
    testpc::Run run = m.run("installer", kInstallKeys);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(exists_nocase(m, "C:\\CONFIG.SYS"), c.config_sys_after != nullptr);
    if (c.config_sys_after) {
      EXPECT_EQ(read_nocase(m, "C:\\CONFIG.SYS"), c.config_sys_after);
    }
    EXPECT_EQ(exists_nocase(m, "C:\\CONFIG.$$$"), c.backup_after != nullptr);
    if (c.backup_after) {
      EXPECT_EQ(read_nocase(m, "C:\\CONFIG.$$$"), c.backup_after);
    }
    EXPECT_FALSE(exists_nocase(m, "C:\\CONFIG.NEW"));

    auto screens = run.key_wait_screens();
    ASSERT_EQ(screens.size(), 2u);
    int last = (int)pc::utf32_of(c.lines[3]).size();
    expect_screen(screens[1], with_status_lines(copied_screen(), c.lines, RED_ON_GREY), scol(2 + last), srow(15));
    EXPECT_TRUE(run.of("restart").empty());
    EXPECT_TRUE(run.of("spawn").empty());
  }
}

}  // namespace
}  // namespace installer_test
