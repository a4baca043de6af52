// dospc --record: the asciicast v2 file of a run. Every line is JSON (the
// header, then [seconds, "o", text] events in time order, timed by the
// machine clock), and the texts played one after the other on a model
// terminal of 80x25 leave it showing the final screen of the run, cell for
// cell with its colours and the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/machine/machine.h"
#include "tests/support/dospc_run.h"
#include "tests/support/model_terminal.h"

#ifdef HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif

namespace {

using testpc::Machine;

#ifdef HAVE_NLOHMANN_JSON

constexpr int COLS = 80, ROWS = 25;
using testpc::ModelTerminal;

struct Cast {
  nlohmann::json header;
  std::vector<std::pair<double, std::string>> events;
};

// Reads the file; every line must be JSON of the asciicast v2 form.
Cast read_cast(const std::string& path) {
  Cast cast;
  std::ifstream in(path);
  std::string line;
  EXPECT_TRUE(bool(std::getline(in, line))) << "no header in " << path;
  cast.header = nlohmann::json::parse(line, nullptr, false);
  EXPECT_FALSE(cast.header.is_discarded()) << "header is not JSON: " << line;
  double last = 0;
  while (std::getline(in, line)) {
    nlohmann::json ev = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(ev.is_discarded()) << "event is not JSON: " << line;
    if (ev.is_discarded()) continue;
    EXPECT_TRUE(ev.is_array() && ev.size() == 3 && ev[0].is_number() && ev[1] == "o" && ev[2].is_string()) << line;
    if (!ev.is_array() || ev.size() != 3 || !ev[0].is_number() || !ev[2].is_string()) continue;
    double t = ev[0].get<double>();
    EXPECT_GE(t, last) << "events out of time order: " << line;
    last = t;
    cast.events.emplace_back(t, ev[2].get<std::string>());
  }
  return cast;
}

void expect_replay_shows(const Cast& cast, const testpc::Screen& screen) {
  ModelTerminal term;
  for (const auto& [t, text] : cast.events) term.play(text);
  ASSERT_EQ(screen.text.size(), size_t(ROWS));
  for (int r = 0; r < ROWS; ++r) {
    std::u32string shown;
    for (int c = 0; c < COLS; ++c) shown += term.cells[r][c].ch;
    EXPECT_EQ(shown, screen.text[r]) << "row " << r + 1;
    for (int c = 0; c < COLS; ++c)
      if (term.attribute(r, c) != screen.attr[r][c]) {
        ADD_FAILURE() << "attribute at column " << c + 1 << ", row " << r + 1 << ": " << term.attribute(r, c)
                      << ", screen " << int(screen.attr[r][c]);
        break;
      }
  }
  EXPECT_EQ(term.col + 1, screen.cursor_col);
  EXPECT_EQ(term.row + 1, screen.cursor_row);
  EXPECT_EQ(term.cursor_visible, screen.cursor_visible);
}

TEST(Record, TheCastIsAsciicastAndReplaysToTheFinalScreen) {
  struct Case {
    const char* name;
    const char* program;
    const char* keys;
    std::vector<std::string> args;
  } cases[] = {
      {"the probe: colours, a wait, a key", "probe", "{wait}a",
       {"text", "HELLO", "color", "0x1e", "goto", "10", "5", "text", "WORLD", "wait", "1500", "keys", "1",
        "color", "0x8c", "goto", "70", "25", "text", "END", "cursor", "hidden"}},
      {"a child program draws into the same cast", "probe", "",
       {"color", "0x4f", "clear", "spawn", "kid.exe", "goto", "3", "3", "text", "child", "wait", "200"}},
      {"the installer's introduction, then Esc", "C:\\DIST\\INSTALL.EXE", "{wait}{Esc}", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.write_file("C:\\KID.EXE", testpc::read_host_file(testpc::bin_dir() + "/probe"));
    m.write_file("C:\\DIST\\INSTALL.EXE", testpc::read_host_file(testpc::bin_dir() + "/../dist/install.exe"));
    m.set("dos.cwd=C:\\DIST");
    if (std::string(c.program) == "probe") m.set("dos.cwd=C:\\");
    std::string cast_path = m.dir() + "/run.cast";
    m.option("--record");
    m.option(cast_path);
    auto run = m.run(c.program, c.keys, c.args);
    EXPECT_EQ(run.status, 0) << run.launcher_stderr;
    Cast cast = read_cast(cast_path);
    EXPECT_EQ(cast.header["version"], 2);
    EXPECT_EQ(cast.header["width"], 80);
    EXPECT_EQ(cast.header["height"], 25);
    ASSERT_FALSE(cast.events.empty());
    expect_replay_shows(cast, run.screen);
  }
}

// In a headless run the times are the machine's: a frame after a wait of
// 1.5 s comes 1.5 s after the one before it, though the run took no time.
TEST(Record, HeadlessFramesCarryMachineTime) {
  Machine m;
  std::string cast_path = m.dir() + "/run.cast";
  m.option("--record=" + cast_path);
  auto run = m.run("probe", "", {"text", "A", "wait", "1500", "text", "B", "wait", "250", "text", "C"});
  ASSERT_EQ(run.status, 0) << run.launcher_stderr;
  Cast cast = read_cast(cast_path);
  std::vector<double> times;
  for (const auto& e : cast.events) times.push_back(e.first);
  // Start, the two waits and the end: A at 0, B at 1.5 s, C at 1.75 s.
  ASSERT_GE(times.size(), 3u);
  EXPECT_DOUBLE_EQ(times.front(), 0.0);
  EXPECT_DOUBLE_EQ(times.back(), 1.75);
  EXPECT_NE(std::find(times.begin(), times.end(), 1.5), times.end());
  expect_replay_shows(cast, run.screen);
}

TEST(Record, AFileThatCannotBeWrittenIsALaunchError) {
  Machine m;
  m.option("--record=/nonexistent/dir/run.cast");
  auto run = m.run("probe", "", {"text", "A"});
  EXPECT_EQ(run.status, pc::EXIT_LAUNCH_ERROR);
  EXPECT_NE(run.launcher_stderr.find("/nonexistent/dir/run.cast"), std::string::npos) << run.launcher_stderr;
  EXPECT_TRUE(run.of("start").empty());
}

#else

TEST(Record, TheCastIsAsciicastAndReplaysToTheFinalScreen) {
  GTEST_SKIP() << "built without nlohmann-json (Debian package nlohmann-json3-dev)";
}

#endif

}  // namespace
