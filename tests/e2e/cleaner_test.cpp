// The directory cleaner end to end: its checks in order, the messages on
// their channels, the walk (attributes, hidden entries, links, directories
// it cannot enter), the return to the starting directory and the exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/guard_word.h"
#include "tests/support/dospc_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kGuard = guard_word;

class Cleaner : public ::testing::Test {
 protected:
  // C:\OLD with a file, a read-only file and a subdirectory with a file.
  void make_old_tree() {
    m.write_file("C:\\OLD\\A.TXT", "a");
    m.write_file("C:\\OLD\\RO.DAT", "r");
    m.write_file("C:\\OLD\\SUB\\B.TXT", "b");
    m.attrib("C:\\OLD\\RO.DAT", "+R");
  }
  bool gone(const std::string& dos) const { return !m.exists(dos); }
  testpc::Run clean(const std::vector<std::string>& args) {
    auto run = m.run("sovlan", "", args);
    EXPECT_TRUE(run.launcher_stderr.empty()) << run.launcher_stderr;
    return run;
  }
  testpc::Machine m;
};

TEST_F(Cleaner, RefusalsTouchNothing) {
  const struct {
    std::vector<std::string> args;
    const char* cwd;
    std::string out;
  } cases[] = {
      {{}, "C:\\", "\nWrong argument2. No action taken."},
      {{"\\OLD"}, "C:\\", "\nWrong argument2. No action taken."},
      {{"\\OLD", "wrong"}, "C:\\", "\nWrong argument2. No action taken."},
      {{"\\OLD", "KZ4WQ9MRTX"}, "C:\\", "\nWrong argument2. No action taken."},  // the word in other case
      {{"\\OLD", kGuard + " "}, "C:\\", "\nWrong argument2. No action taken."},
      {{"C:\\OLD", kGuard}, "C:\\", "No drive names allowed...accept paths only (in same drive)\n"},
      {{"c:OLD", kGuard}, "C:\\", "No drive names allowed...accept paths only (in same drive)\n"},
      {{"\\old", kGuard}, "C:\\OLD", "Will not delete current directory\n"},
      {{"\\OLD\\SUB", kGuard}, "C:\\OLD\\SUB", "Will not delete current directory\n"},
      {{"\\", kGuard}, "C:\\", "Will not delete current directory\n"},
  };
  ASSERT_EQ(kGuard.size(), 10u);
  ASSERT_NE(kGuard, "KZ4WQ9MRTX");
  make_old_tree();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out + " " + c.cwd);
    m.set(std::string("dos.cwd=") + c.cwd);
    auto run = clean(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stdout_text, c.out);
    EXPECT_TRUE(m.exists("C:\\OLD\\A.TXT") && m.exists("C:\\OLD\\RO.DAT") && m.exists("C:\\OLD\\SUB\\B.TXT"));
  }
}

// A target that leads to the root of the drive, however it is written, is
// refused after the other checks and before anything is deleted.
TEST_F(Cleaner, RootOfTheDriveIsNeverEmptied) {
  const struct {
    const char* arg;
    const char* cwd;
  } cases[] = {
      {"\\", "C:\\OLD"}, {"\\..", "C:\\"}, {".", "C:\\"}, {"/", "C:\\"},
      {"\\OLD\\..", "C:\\"}, {"..", "C:\\OLD"}, {"..\\..", "C:\\OLD\\SUB"}, {"\\OLD\\SUB\\..\\..\\", "C:\\OLD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.arg) + " from " + c.cwd);
    make_old_tree();
    m.write_file("C:\\CONFIG.SYS", "FILES=30\r\n");
    m.set(std::string("dos.cwd=") + c.cwd);
    auto run = clean({c.arg, kGuard});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stdout_text, "Will not delete root directory\n");
    EXPECT_EQ(m.read_file("C:\\CONFIG.SYS"), "FILES=30\r\n");
    EXPECT_TRUE(m.exists("C:\\OLD\\A.TXT") && m.exists("C:\\OLD\\RO.DAT") && m.exists("C:\\OLD\\SUB\\B.TXT"));
  }
  // Started from the root, "\\" is still the current directory first.
  m.set("dos.cwd=C:\\");
  EXPECT_EQ(clean({"\\", kGuard}).stdout_text, "Will not delete current directory\n");
}

TEST_F(Cleaner, MissingDirectoryIsReportedOnTheConsoleOnly) {
  auto run = clean({"\\OLD", kGuard, "ignored"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.stdout_text, "");
  EXPECT_EQ(run.screen.row(1).substr(0, 23), "Invalid directory \\OLD ");
  // The line feed moves down without going back to the first column.
  EXPECT_EQ(run.screen.cursor_row, 2);
  EXPECT_EQ(run.screen.cursor_col, 23);
}

TEST_F(Cleaner, EmptyDirectoryGoesSilently) {
  m.make_dir("C:\\OLD");
  auto run = clean({"\\OLD", kGuard});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.stdout_text, "");
  EXPECT_EQ(run.stderr_text, "");
  EXPECT_TRUE(gone("C:\\OLD"));
}

TEST_F(Cleaner, TreeWithReadOnlyFilesGoesWhole) {
  make_old_tree();
  m.write_file("C:\\OLD\\SUB\\DEEP\\C.BIN", "c");
  m.attrib("C:\\OLD\\SUB\\DEEP\\C.BIN", "+R +A");
  m.attrib("C:\\OLD\\SUB", "+R");
  m.write_file("C:\\KEEP.TXT", "k");
  auto run = clean({"\\OLD", kGuard});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.stdout_text, "");
  EXPECT_TRUE(gone("C:\\OLD"));
  EXPECT_TRUE(m.exists("C:\\KEEP.TXT"));
}

TEST_F(Cleaner, RelativePathResolvesAgainstTheStartingDirectory) {
  m.write_file("C:\\WORK\\OLD\\SUB\\F", "f");
  m.write_file("C:\\OLD\\F", "elsewhere");
  m.set("dos.cwd=C:\\WORK");
  auto run = clean({"OLD", kGuard});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(gone("C:\\WORK\\OLD"));
  EXPECT_TRUE(m.exists("C:\\OLD\\F"));
}

TEST_F(Cleaner, HiddenAndSystemEntriesStayWithTheDirectoriesAboveThem) {
  const struct {
    const char* entry;
    const char* flags;
  } cases[] = {
      {"C:\\OLD\\SUB\\H.SYS", "+H"},
      {"C:\\OLD\\SUB\\S.SYS", "+S"},
      {"C:\\OLD\\SUB\\HID", "+H"},  // a hidden subdirectory, with a file inside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    make_old_tree();
    m.write_file("C:\\OLD\\SUB\\OTHER", "o");
    if (std::string(c.entry).find("HID") != std::string::npos)
      m.write_file(std::string(c.entry) + "\\IN.TXT", "i");
    else
      m.write_file(c.entry, "x");
    m.attrib(c.entry, c.flags);
    auto run = clean({"\\OLD", kGuard});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_TRUE(m.exists(c.entry));
    EXPECT_TRUE(gone("C:\\OLD\\A.TXT") && gone("C:\\OLD\\RO.DAT") && gone("C:\\OLD\\SUB\\B.TXT") &&
                gone("C:\\OLD\\SUB\\OTHER"));
    std::error_code ec;
    fs::remove_all(m.host_path("C:\\OLD"), ec);
  }
}

// Started in C:\OLD\SUB with \OLD: the tree below \OLD goes, the way back
// is gone, and \OLD stays as the current directory.
TEST_F(Cleaner, TargetHoldingTheCurrentDirectoryIsEmptiedButStays) {
  make_old_tree();
  m.set("dos.cwd=C:\\OLD\\SUB");
  auto run = clean({"\\OLD", kGuard});
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(m.exists("C:\\OLD"));
  EXPECT_TRUE(fs::is_empty(m.host_path("C:\\OLD")));
}

// The same place written otherwise is not refused: emptied, but the
// directory stays because it is current.
TEST_F(Cleaner, CurrentDirectoryWrittenOtherwiseIsEmptied) {
  for (const char* arg : {"\\OLD\\", "."}) {
    SCOPED_TRACE(arg);
    make_old_tree();
    m.set("dos.cwd=C:\\OLD");
    auto run = clean({arg, kGuard});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_TRUE(m.exists("C:\\OLD"));
    EXPECT_TRUE(fs::is_empty(m.host_path("C:\\OLD")));
  }
}

TEST_F(Cleaner, NoFarMemoryAbortsAndWhatWasDeletedStaysDeleted) {
  // Sorted: A.TXT goes first, then D1 needs a block and D1\D2 a second.
  m.write_file("C:\\OLD\\A.TXT", "a");
  m.write_file("C:\\OLD\\D1\\D2\\F", "f");
  m.write_file("C:\\OLD\\D1\\E", "e");
  m.set("memory.far_blocks=1");
  auto run = clean({"\\OLD", kGuard});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stdout_text, "Memory Shortage!...removal aborted\n");
  EXPECT_TRUE(gone("C:\\OLD\\A.TXT"));
  EXPECT_TRUE(m.exists("C:\\OLD\\D1\\D2\\F"));

  // The block the aborted run held went back to the machine with its end:
  // two blocks are enough for the rest.
  m.set("memory.far_blocks=2");
  run = clean({"\\OLD", kGuard});
  EXPECT_EQ(run.status, 0) << run.stdout_text;
  EXPECT_TRUE(gone("C:\\OLD"));

  m.write_file("C:\\OLD\\D1\\F", "f");
  m.set("memory.far_blocks=0");
  run = clean({"\\OLD", kGuard});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.stdout_text, "Memory Shortage!...removal aborted\n");
}

// Links inside the tree are removed as the entries they are; what they
// lead to, in the drive or outside it, is never touched.
TEST_F(Cleaner, LinksAreRemovedAndTheirTargetsSurvive) {
  make_old_tree();
  m.write_file("C:\\KEEP\\K.TXT", "k");
  m.write_file("C:\\KEEP\\INNER\\I.TXT", "i");
  m.attrib("C:\\KEEP\\K.TXT", "+R");
  std::string outside = m.dir() + "/outside";
  fs::create_directories(outside + "/deep");
  { std::ofstream(outside + "/deep/O.TXT") << "o"; }
  ASSERT_EQ(::symlink(m.host_path("C:\\KEEP").c_str(), m.host_path("C:\\OLD\\TOKEEP").c_str()), 0);
  ASSERT_EQ(::symlink(m.host_path("C:\\KEEP\\K.TXT").c_str(), m.host_path("C:\\OLD\\SUB\\TOFILE").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), m.host_path("C:\\OLD\\SUB\\OUT").c_str()), 0);
  ASSERT_EQ(::symlink("../../KEEP", m.host_path("C:\\OLD\\SUB\\REL").c_str()), 0);
  ASSERT_EQ(::symlink("/nowhere/at/all", m.host_path("C:\\OLD\\DANGLE").c_str()), 0);

  auto run = clean({"\\OLD", kGuard});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(gone("C:\\OLD"));
  EXPECT_EQ(m.read_file("C:\\KEEP\\K.TXT"), "k");
  EXPECT_EQ(m.read_file("C:\\KEEP\\INNER\\I.TXT"), "i");
  EXPECT_TRUE(fs::exists(outside + "/deep/O.TXT"));
}

// A directory too deep for DOS is listed but cannot be entered: it is
// passed over, the rest goes, and the final removal fails.
TEST_F(Cleaner, DirectoryThatCannotBeEnteredIsPassedOver) {
  std::string six = "C:\\OLD";
  for (int i = 0; i < 6; i++) six += "\\ABCDEFGH";  // 58 characters after the drive
  m.write_file(six + "\\F", "f");
  m.write_file(six + "\\TOODEEP1\\G", "g");  // 67 characters: DOS cannot enter it
  m.write_file("C:\\OLD\\Z", "z");
  auto run = clean({"\\OLD", kGuard});
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(gone(six + "\\F"));
  EXPECT_TRUE(gone("C:\\OLD\\Z"));
  EXPECT_TRUE(m.exists(six + "\\TOODEEP1\\G"));
}

// A current directory of 64 characters or more does not fit the saved
// directory; the cleaner still goes back there, so \OLD is no longer
// current when it is removed.
TEST_F(Cleaner, CurrentDirectoryTooLongToSaveIsFoundAgain) {
  std::string cwd = "C:";
  for (int i = 0; i < 8; i++) cwd += "\\ABCDEFG";  // 66 characters with the drive
  m.make_dir(cwd);
  make_old_tree();
  m.set("dos.cwd=" + cwd);
  auto run = clean({"\\OLD", kGuard});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(gone("C:\\OLD"));
}

}  // namespace
