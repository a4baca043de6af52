// The installer's files end to end: the presence check, the same-directory
// guard, the copy phase with its status line and progress bar, the copier
// byte by byte, and the error report of a failed phase.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/video/cp437.h"
#include "platform/machine/machine.h"
#include "tests/e2e/installer_fixture.h"

namespace installer_test {
namespace {

const char* const kOldConfig = "FILES=30\r\n";

void expect_config_untouched(Machine& m) {
  EXPECT_EQ(read_nocase(m, "C:\\CONFIG.SYS"), kOldConfig);
  EXPECT_FALSE(exists_nocase(m, "C:\\CONFIG.$$$"));
  EXPECT_FALSE(exists_nocase(m, "C:\\CONFIG.NEW"));
}

// The title screen with the table heading and the last file line shown.
Expected table_screen(int last_line) {
  Expected e = title_screen();
  put_table_head(e, file_line(last_line), BLACK_ON_GREY);
  return e;
}

std::vector<std::string> waits_of(const testpc::Run& run, int ms) {
  std::vector<std::string> out;
  for (const auto& e : run.of("wait"))
    if (e.num("ms") == ms) out.push_back("wait " + std::to_string(ms));
  return out;
}

// ---- all nineteen --------------------------------------------------------------

TEST(InstallerFiles, SecondRunCopiesAllNineteenByteForByte) {
  Machine m;
  DistOptions o;
  o.viewed = false;
  o.runnable_viewer = true;  // vuspek.exe is then a file of several buffers
  make_distribution(m, o);
  ASSERT_EQ(m.run("installer", "{wait}x{wait}k").of("exec").size(), 1u);

  testpc::Run run = m.run("installer", kInstallKeys);
  EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
  for (int i = 0; i < 19; ++i) {
    SCOPED_TRACE(kTable[i].source);
    expect_bytes(m.read_file(kTable[i].destination), m.read_file(kDist + "\\" + kTable[i].source),
                 kTable[i].destination);
  }
  EXPECT_EQ(read_nocase(m, "C:\\CONFIG.SYS"), "SWITCHES=/N/F\r\nINSTALL=C:\\TRELMO4\\BOSTAR4.EXE\r\nFILES=30\r\n");
  EXPECT_EQ(read_nocase(m, "C:\\CONFIG.$$$"), kOldConfig);
  EXPECT_FALSE(exists_nocase(m, "C:\\CONFIG.NEW"));
}

TEST(InstallerFiles, EmptySourceAndLongerDestinationEndExactlyAsTheSource) {
  Machine m;
  make_distribution(m);
  m.write_file(kDist + "\\litt.chr", "");
  m.write_file("C:\\TRELMO4\\trip.chr", std::string(5000, 'x'));
  m.attrib(kDist + "\\egavga.bgi", "+R");
  m.attrib(kDist + "\\fembly.txt", "+H +S");  // present whatever its attributes
  testpc::Run run = m.run("installer", kInstallKeys);
  EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
  expect_bytes(m.read_file("C:\\TRELMO4\\fembly.txt"), source_bytes(9), "fembly.txt");
  ASSERT_TRUE(m.exists("C:\\TRELMO4\\litt.chr"));
  EXPECT_EQ(m.read_file("C:\\TRELMO4\\litt.chr"), "");
  expect_bytes(m.read_file("C:\\TRELMO4\\trip.chr"), source_bytes(1), "trip.chr");
  expect_bytes(m.read_file("C:\\TRELMO4\\egavga.bgi"), source_bytes(2), "egavga.bgi");
  // The destination of a read-only source has normal attributes.
  testpc::Run probe = m.run("probe", "", {"attr", "C:\\TRELMO4\\egavga.bgi"});
  EXPECT_EQ(probe.stdout_text, "{32}");
}

// ---- presence check ---------------------------------------------------------------

TEST(InstallerFiles, MissingSourceStopsBeforeAnyCopy) {
  struct Case {
    std::set<std::string> missing;
    int named;  // table index of the name shown
  };
  const Case cases[] = {
      {{"pref.ini"}, 8},
      {{"trip.chr", "readme.txt"}, 1},  // only the first in table order is named
      {{"kwevon.bat"}, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kTable[c.named].source);
    Machine m;
    DistOptions o;
    o.omit = c.missing;
    make_distribution(m, o);
    testpc::Run run = m.run("installer", "{wait}x{wait}k");
    EXPECT_EQ(run.status, 1);

    auto screens = run.key_wait_screens();
    ASSERT_EQ(screens.size(), 2u);
    Expected e = table_screen(c.named);
    e.put(scol(2), srow(12), "CHECKING SOURCE FILES...", BLUE_ON_GREY);
    const std::string named = kTable[c.named].source;
    e.rows(scol(2), srow(13),
           {"Required file: " + named + " not found in source!",
            "Installation will not be complete due to missing file.",
            "You should end the installation and read TRELMO4.DOC file.", "Press a key to abort installation."},
           BLACK_ON_GREY);
    expect_screen(screens[1], e, scol(36), srow(16));

    // Lines 1 to the missing one were shown, 600 ms each; nothing copied.
    EXPECT_EQ(waits_of(run, 600).size(), size_t(c.named + 1));
    EXPECT_EQ(run.of("tone").size(), 49u);  // the welcome line's only
    EXPECT_TRUE(m.exists("C:\\TRELMO4"));
    for (const auto& t : kTable) EXPECT_FALSE(m.exists(t.destination)) << t.destination;
    expect_config_untouched(m);
    expect_screen(run.screen, Expected(WHITE_ON_BLACK), 1, 1);
  }
}

// ---- same-directory guard -------------------------------------------------------

TEST(InstallerFiles, GuardStopsAnInstallationFromTheInstallDirectory) {
  for (const char* dir : {"C:\\TRELMO4", "c:\\trelmo4", "C:\\TrElMo4"}) {
    SCOPED_TRACE(dir);
    Machine m;
    DistOptions o;
    o.dir = dir;  // a complete earlier installation
    make_distribution(m, o);
    testpc::Run run = m.run("installer", "{wait}x{wait}k");
    EXPECT_EQ(run.status, 0);

    // The presence check runs first and passes.
    EXPECT_EQ(waits_of(run, 600).size(), 19u);
    // Waits: two of the start screen, two per welcome character, nineteen checks.
    size_t last_check = index_of(run, "wait", 2 + 2 * 49 + 18);
    ASSERT_EQ(run.events[last_check].num("ms"), 600);
    EXPECT_EQ(sound_and_waits(run, last_check + 1, index_of(run, "key_wait", 1)),
              (std::vector<std::string>{"tone 300", "wait 500", "silence", "tone 100", "wait 500", "silence"}));

    auto screens = run.key_wait_screens();
    ASSERT_EQ(screens.size(), 2u);
    Expected e = table_screen(18);  // no bar segment is drawn
    e.fill(scol(2), srow(12), scol(78), srow(16), U' ', RED_ON_GREY);
    e.rows(scol(2), srow(12),
           {"SOURCE AND DESTINATION FILES ARE SAME!", "INSTALLATION MUST BE DONE FROM ANOTHER DIRECTORY.",
            "Source directory can be any directory other than C:\\TRELMO4", "View TRELMO4.DOC file for instructions.",
            "Press a key to abort."},
           RED_ON_GREY);
    expect_screen(screens[1], e, scol(23), srow(16));

    Expected aborted(WHITE_ON_BLACK);
    aborted.put(1, 2, "TRELMO 4.1 Installation Aborted", WHITE_ON_BLACK);
    aborted.put(1, 3, "You may rerun installer at a later time.", WHITE_ON_BLACK);
    expect_screen(run.screen, aborted, 1, 25);
    for (int i = 0; i < 19; ++i)
      expect_bytes(m.read_file(std::string(dir) + "\\" + kTable[i].source), source_bytes(i), kTable[i].source);
    expect_config_untouched(m);
  }
}

TEST(InstallerFiles, GuardLeavesOtherDirectoriesNamedLikeTheInstallDirectory) {
  for (const char* dir : {"C:\\TRELMO4\\SUB", "D:\\TRELMO4"}) {
    SCOPED_TRACE(dir);
    Machine m;
    DistOptions o;
    o.dir = dir;
    make_distribution(m, o);
    testpc::Run run = m.run("installer", kInstallKeys);
    EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
    expect_bytes(m.read_file("C:\\TRELMO4\\kwevon.bat"), source_bytes(18), "kwevon.bat");
  }
}

// ---- failed copies ----------------------------------------------------------------

Expected error_report_screen() {
  Expected e = table_screen(18);
  put_bar(e, GREEN_ON_GREY);
  e.fill(scol(2), srow(12), scol(78), srow(15), U' ', RED_ON_GREY);
  e.rows(scol(2), srow(12),
         {"THERE WERE ERRORS!", "SOME FILES COPIES HAVE FAILED DUE TO SYSTEM ERRORS.",
          "YOU SHOULD RUN INSTALLATION AGAIN.", "Press a key to end."},
         RED_ON_GREY);
  return e;
}

TEST(InstallerFiles, ReadOnlyDestinationInTheMiddleFailsThePhase) {
  Machine m;
  make_distribution(m);
  m.write_file("C:\\TRELMO4\\pref.ini", "old preferences");
  m.attrib("C:\\TRELMO4\\pref.ini", "+R");
  testpc::Run run = m.run("installer", kInstallKeys);
  EXPECT_EQ(run.status, 1);
  auto screens = run.key_wait_screens();
  ASSERT_EQ(screens.size(), 2u);
  expect_screen(screens[1], error_report_screen(), scol(21), srow(15));
  expect_screen(run.screen, Expected(WHITE_ON_BLACK), 1, 1);

  EXPECT_EQ(m.read_file("C:\\TRELMO4\\pref.ini"), "old preferences");
  for (int i = 0; i < 19; ++i)
    if (i != 8) expect_bytes(m.read_file(kTable[i].destination), source_bytes(i), kTable[i].destination);
  // All nineteen were tried, each with its tone.
  EXPECT_EQ(run.of("tone").size(), 49u + 19u);
  expect_config_untouched(m);
  EXPECT_TRUE(run.of("restart").empty());
}

// A write error (a full disk) fails that copy and the cut destination does
// not stay behind; a read error fails it too but keeps the bytes read up to
// it; a source that cannot be opened leaves the destination as it was.
TEST(InstallerFiles, CopyErrorsFailThatCopy) {
  enum Left { GONE, OLDER, PREFIX };
  struct Case {
    const char* name;
    const char* op;
    int at;
    int failed;       // table index of the copy that fails
    bool big_viewer;  // vuspek.exe of several buffers
    Left left;        // what the failed copy leaves at its destination
    size_t prefix;    // PREFIX: at least this many bytes (0: an emptied file)
  };
  // Every small file is one read of its bytes and one at its end, one
  // write; vuspek.exe as the probe is fifteen buffers.
  const Case cases[] = {
      {"disk full at the third copy", "write", 3, 2, false, GONE, 0},
      {"disk full in the second buffer of a big file", "write", 17, 15, true, GONE, 0},
      {"read error at the third copy", "read", 5, 2, false, PREFIX, 0},
      {"read error in the second buffer of a big file", "read", 32, 15, true, PREFIX, 1},
      {"source that cannot be opened", "open", 5, 2, false, OLDER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    DistOptions o;
    o.runnable_viewer = c.big_viewer;
    make_distribution(m, o);
    m.write_file(kTable[c.failed].destination, "an older copy");
    m.set(std::string("faults.op=") + c.op);
    m.set("faults.at=" + std::to_string(c.at));
    m.set("faults.error=28");
    testpc::Run run = m.run("installer", kInstallKeys);
    EXPECT_EQ(run.status, 1);
    auto screens = run.key_wait_screens();
    ASSERT_EQ(screens.size(), 2u);
    expect_screen(screens[1], error_report_screen(), scol(21), srow(15));
    const std::string destination = kTable[c.failed].destination;
    if (c.left == GONE) {
      EXPECT_FALSE(m.exists(destination));
    } else if (c.left == OLDER) {
      EXPECT_EQ(m.read_file(destination), "an older copy");
    } else {
      ASSERT_TRUE(m.exists(destination));
      const std::string source = m.read_file(kDist + "\\" + kTable[c.failed].source);
      const std::string left = m.read_file(destination);
      EXPECT_GE(left.size(), c.prefix);
      EXPECT_LT(left.size(), source.size());
      EXPECT_TRUE(source.compare(0, left.size(), left) == 0) << "not the start of the source";
    }
    for (int i = 0; i < 19; ++i) {
      if (i == c.failed) continue;
      expect_bytes(m.read_file(kTable[i].destination), m.read_file(kDist + "\\" + kTable[i].source),
                   kTable[i].destination);
    }
    expect_config_untouched(m);
  }
}

// ---- the copy phase seen while it runs ----------------------------------------------

// A named pipe in place of a source file. When the installer opens it for
// its copy, the screen of that moment is read from the machine's state;
// then the pipe delivers the file's bytes.
class PipeSource {
 public:
  PipeSource(Machine& m, const std::string& dos_path, std::string bytes)
      : machine_(m), host_(m.host_path(dos_path)), bytes_(std::move(bytes)) {
    std::signal(SIGPIPE, SIG_IGN);  // a run that ends early must not kill the test
    ::unlink(host_.c_str());
    if (::mkfifo(host_.c_str(), 0644) != 0) {
      ADD_FAILURE() << "mkfifo " << host_ << ": " << std::strerror(errno);
      return;
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~PipeSource() { join(); }
  // Call after the run: a pipe that was never opened stops waiting.
  void join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool seen() const { return seen_; }
  // The screen when the pipe was opened, 1-based screen positions.
  unsigned char char_at(int col, int row) const { return video_[((row - 1) * 80 + col - 1) * 2]; }
  unsigned char attr_at(int col, int row) const { return video_[((row - 1) * 80 + col - 1) * 2 + 1]; }
  std::string text(int col, int row, int n) const {
    std::string out;
    for (int k = 0; k < n; ++k) out += pc::cp437_to_utf8(char_at(col + k, row));
    return out;
  }

 private:
  void serve() {
    // The write end opens only once the installer holds the read end.
    int fd = -1;
    while (fd < 0 && !stop_) {
      fd = ::open(host_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) return;
    std::string err;
    if (pc::MachineState* st = pc::machine_map_state(machine_.dir(), err)) {
      std::memcpy(video_, st->video, sizeof video_);
      pc::machine_unmap_state(st);
      seen_ = true;
    }
    ::fcntl(fd, F_SETFL, 0);  // blocking writes from here on
    for (size_t done = 0; done < bytes_.size();) {
      ssize_t n = ::write(fd, bytes_.data() + done, bytes_.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ::close(fd);
  }

  Machine& machine_;
  std::string host_;
  std::string bytes_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> seen_{false};
  unsigned char video_[80 * 25 * 2] = {};
  std::thread thread_;
};

// Window cell of block k (0-based) of the progress bar: four blocks a
// segment from column 5 of row 21, wrapping at the window's edge.
std::pair<int, int> bar_cell(int k) {
  int x = 5 + k, y = 21;
  if (x > 78) x -= 78, ++y;
  return {x, y};
}

TEST(InstallerFiles, ProgressBarAndStatusLineWhileCopying) {
  for (int entry : {4, 18}) {
    SCOPED_TRACE(kTable[entry].source);
    Machine m;
    make_distribution(m);
    PipeSource pipe(m, kDist + "\\" + kTable[entry].source, source_bytes(entry));
    testpc::Run run = m.run("installer", kInstallKeys);
    pipe.join();
    EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
    ASSERT_TRUE(pipe.seen());
    expect_bytes(m.read_file(kTable[entry].destination), source_bytes(entry), kTable[entry].destination);

    // The status line is written over the check's shorter text.
    const std::string status = "INSTALLING PROGRAM FILE (" + std::to_string(entry + 1) + " of 19)";
    EXPECT_EQ(pipe.text(scol(2), srow(12), 40), pad(status, 40));
    for (int k = 0; k < (int)status.size(); ++k) EXPECT_EQ(pipe.attr_at(scol(2) + k, srow(12)), BLUE_ON_GREY);
    EXPECT_EQ(pipe.text(scol(2), srow(6), 77), pad(file_line(entry), 77));
    EXPECT_EQ(pipe.attr_at(scol(2), srow(6)), BLACK_ON_GREY);

    // Segments of the copies done are green, the others still black.
    for (int k = 0; k < 76; ++k) {
      auto [x, y] = bar_cell(k);
      SCOPED_TRACE("bar block " + std::to_string(k));
      EXPECT_EQ(pipe.char_at(scol(x), srow(y)), 219);
      EXPECT_EQ(pipe.attr_at(scol(x), srow(y)), k / 4 < entry ? GREEN_ON_GREY : BLACK_ON_GREY);
    }
    // After the last copy the split segment is green on both rows.
    auto screens = run.key_wait_screens();
    ASSERT_EQ(screens.size(), 2u);
    for (int k = 72; k < 76; ++k) {
      auto [x, y] = bar_cell(k);
      EXPECT_EQ(screens[1].cells(scol(x), srow(y), 1), "█");
      EXPECT_EQ(screens[1].attr_at(scol(x), srow(y)), GREEN_ON_GREY);
    }
  }
}

}  // namespace
}  // namespace installer_test
