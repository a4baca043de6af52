// The terminal frontend in a real terminal emulator: the programs run in an
// 80x25 tmux window, keys are typed with send-keys, and what tmux shows
// (capture-pane with its colour escapes) is compared cell by cell (glyph,
// foreground, background, blinking) and with the cursor against the
// machine's own screen at the same key wait. Skipped when tmux is missing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/video/ega_palette.h"
#include "platform/machine/machine.h"
#include "tests/support/dospc_run.h"

namespace fs = std::filesystem;

namespace {

using testpc::shell;
const auto& quote = testpc::shell_quote;
const auto& slurp = testpc::read_host_file;

bool have_tmux() { return shell("tmux -V").first == 0; }

// Polls `ready` every 20 ms for up to `seconds`: the programs run on the
// real clock, so the test waits for them to get somewhere.
template <class F>
bool eventually(F ready, double seconds = 10) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// ---- What the terminal shows -------------------------------------------------

struct Cell {
  char32_t ch = U' ';
  int fg = -1, bg = -1;  // PC colour numbers; -1 the terminal's default, -2 another colour
  bool blink = false;
  long fg_rgb = -1, bg_rgb = -1;  // 24-bit colours (0xRRGGBB); -1 none
  int fg256 = -1, bg256 = -1;     // colours of the 256-colour palette; -1 none
};

struct Shown {
  std::vector<std::vector<Cell>> rows;
  int col = 0, row = 0;  // 0-based
  bool cursor_visible = true;
};

constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// capture-pane -e -p -N: rows of UTF-8 text with SGR escapes; the colours
// carry over from one row to the next.
std::vector<std::vector<Cell>> parse_capture(const std::string& s) {
  std::vector<std::vector<Cell>> rows(1);
  Cell pen;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    if (c == 0x1b && i + 1 < s.size() && s[i + 1] == '[') {
      size_t k = i + 2;
      std::vector<int> params;
      std::string num;
      for (; k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == ';'); ++k) {
        if (s[k] == ';') {
          params.push_back(num.empty() ? 0 : std::stoi(num));
          num.clear();
        } else {
          num += s[k];
        }
      }
      params.push_back(num.empty() ? 0 : std::stoi(num));
      if (k < s.size() && s[k] == 'm') {
        for (size_t p = 0; p < params.size(); ++p) {
          int v = params[p];
          if (v == 0) pen = Cell{};
          else if (v == 5) pen.blink = true;
          else if (v == 25) pen.blink = false;
          else if (v >= 30 && v <= 37) pen.fg = kPcOfAnsi[v - 30], pen.fg_rgb = -1;
          else if (v >= 90 && v <= 97) pen.fg = 8 | kPcOfAnsi[v - 90], pen.fg_rgb = -1;
          else if (v == 39) pen.fg = -1, pen.fg_rgb = -1;
          else if (v >= 40 && v <= 47) pen.bg = kPcOfAnsi[v - 40], pen.bg_rgb = -1;
          else if (v >= 100 && v <= 107) pen.bg = 8 | kPcOfAnsi[v - 100], pen.bg_rgb = -1;
          else if (v == 49) pen.bg = -1, pen.bg_rgb = -1;
          else if ((v == 38 || v == 48) && p + 4 < params.size() && params[p + 1] == 2) {
            long rgb = long(params[p + 2]) << 16 | params[p + 3] << 8 | params[p + 4];
            (v == 38 ? pen.fg : pen.bg) = -2;
            (v == 38 ? pen.fg_rgb : pen.bg_rgb) = rgb;
            p += 4;
          } else if ((v == 38 || v == 48) && p + 2 < params.size() && params[p + 1] == 5) {
            (v == 38 ? pen.fg : pen.bg) = -2;
            (v == 38 ? pen.fg256 : pen.bg256) = params[p + 2];
            p += 2;
          } else if (v == 38 || v == 48) {
            pen.fg = pen.bg = -2, p = params.size();  // not one of ours
          }
        }
      }
      i = k + 1;
      continue;
    }
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    char32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len && i + k < s.size(); ++k) u = (u << 6) | ((unsigned char)s[i + k] & 0x3F);
    Cell cell = pen;
    cell.ch = u;
    rows.back().push_back(cell);
    i += size_t(len);
  }
  return rows;
}

class Tmux {
 public:
  Tmux(const std::string& dir, int cols = 80, int rows = 25) : dir_(dir) {
    static int counter = 0;
    socket_ = "dospc-term-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    std::ofstream(dir_ + "/tmux.conf") << "set -g status off\nset -g remain-on-exit on\n"
                                       << "set -g default-size " << cols << "x" << rows << "\n";
    cols_ = cols;
    rows_ = rows;
  }
  ~Tmux() { tmux("kill-server"); }

  // Runs a shell script in a new window of the terminal's size.
  void start(const std::string& script) {
    std::string path = dir_ + "/pane.sh";
    std::ofstream(path) << script;
    auto [status, out] = tmux("new-session -d -x " + std::to_string(cols_) + " -y " + std::to_string(rows_) +
                              " -s t " + quote("sh " + quote(path)));
    ASSERT_EQ(status, 0) << out;
  }

  std::pair<int, std::string> tmux(const std::string& args) const {
    return shell("env -u TMUX LANG=C.UTF-8 tmux -u -L " + socket_ + " -f " + quote(dir_ + "/tmux.conf") + " " + args);
  }
  void keys(const std::string& args) const { EXPECT_EQ(tmux("send-keys -t t " + args).first, 0) << args; }
  void type(const std::string& text) const { keys("-l " + quote(text)); }

  Shown shown() const {
    Shown s;
    s.rows = parse_capture(tmux("capture-pane -p -e -N -t t").second);
    std::istringstream cur(tmux("display -p -t t '#{cursor_x} #{cursor_y} #{cursor_flag}'").second);
    int flag = 1;
    cur >> s.col >> s.row >> flag;
    s.cursor_visible = flag != 0;
    return s;
  }
  int pane_pid() const { return std::atoi(tmux("display -p -t t '#{pane_pid}'").second.c_str()); }
  bool dead() const { return tmux("display -p -t t '#{pane_dead}'").second.rfind("1", 0) == 0; }

 private:
  std::string dir_, socket_;
  int cols_, rows_;
};

// The differences between the terminal's rows [from, from + n) and the
// machine's rows [mfrom, mfrom + n); "" when none.
std::string diff_rows(const Shown& t, const testpc::Screen& m, int from, int mfrom, int n) {
  std::ostringstream out;
  int bad = 0;
  for (int r = 0; r < n; ++r) {
    int tr = from + r, mr = mfrom + r;
    for (int c = 0; c < 80; ++c) {
      Cell cell = tr < int(t.rows.size()) && c < int(t.rows[tr].size()) ? t.rows[tr][c] : Cell{U'?', -3, -3};
      char32_t want = m.text[mr][c];
      uint8_t attr = m.attr[mr][c];
      if (cell.ch == want && cell.fg == (attr & 15) && cell.bg == ((attr >> 4) & 7) && cell.blink == bool(attr & 0x80))
        continue;
      if (++bad <= 5)
        out << "cell " << c + 1 << "," << mr + 1 << ": terminal U+" << std::hex << unsigned(cell.ch) << std::dec
            << " fg " << cell.fg << " bg " << cell.bg << " blink " << cell.blink << ", machine U+" << std::hex
            << unsigned(want) << " attr " << unsigned(attr) << std::dec << "\n";
    }
  }
  if (bad > 5) out << "... " << bad << " cells differ\n";
  return out.str();
}

std::string diff_screen(const Shown& t, const testpc::Screen& m) {
  std::string d = diff_rows(t, m, 0, 0, 25);
  if (t.cursor_visible != m.cursor_visible) d += "cursor visibility differs\n";
  if (m.cursor_visible && (t.col != m.cursor_col - 1 || t.row != m.cursor_row - 1))
    d += "cursor at " + std::to_string(t.col + 1) + "," + std::to_string(t.row + 1) + ", machine's at " +
         std::to_string(m.cursor_col) + "," + std::to_string(m.cursor_row) + "\n";
  return d;
}

std::vector<testpc::Event> read_trace(const std::string& path) {
  std::vector<testpc::Event> out;
  std::istringstream in(slurp(path));
  for (std::string line; std::getline(in, line);) {
    testpc::Event e;
    if (!testpc::event_of_line(line, e)) continue;  // a line still being written
    out.push_back(e);
  }
  return out;
}

std::vector<testpc::Event> events_of(const std::string& trace, const std::string& ev) {
  std::vector<testpc::Event> out;
  for (auto& e : read_trace(trace))
    if (e.ev == ev) out.push_back(e);
  return out;
}

// One run in the terminal: a machine, a trace, the window.
class TerminalRun {
 public:
  explicit TerminalRun(int cols = 80, int rows = 25) : term_(m_.dir(), cols, rows) {}

  testpc::Machine& machine() { return m_; }
  Tmux& term() { return term_; }
  std::string trace() const { return m_.dir() + "/trace.jsonl"; }
  std::string file(const std::string& name) const { return m_.dir() + "/" + name; }

  // dospc without --headless: the terminal and the real clock.
  std::string dospc_line(const std::string& program, const std::string& args) const {
    std::string sets;
    for (const std::string& a : sets_) sets += " --set " + quote(a);
    return quote(testpc::bin_dir() + "/dospc") + " --machine " + quote(m_.dir()) + " --trace " + quote(trace()) +
           " --screen " + quote(file("screen.txt")) + sets + " " + program + " " + args;
  }
  void set(const std::string& assignment) { sets_.push_back(assignment); }

  // Runs PROGRAM ARGS, then records the exit status and the terminal modes
  // before and after, prints X on the line where the shell goes on.
  void start(const std::string& program, const std::string& args = "", const std::string& env = "") {
    term_.start("stty -g > " + quote(file("stty.before")) + "\n" + env + " " + dospc_line(program, args) +
                "\necho $? > " + quote(file("status")) + "\nstty -g > " + quote(file("stty.after")) +
                "\nprintf X\nexec sleep 600\n");
  }
  void start_program(const std::string& program, const std::string& args = "") {
    start(quote(testpc::bin_dir() + "/" + program), args);
  }

  int key_waits() const { return int(events_of(trace(), "key_wait").size()); }

  // Waits for the n-th key wait (1-based) and for the terminal to show the
  // screen of that moment; fails with the cells that differ.
  void expect_key_wait_shown(int n, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(eventually([&] { return key_waits() >= n; })) << "no key wait " << n << "; trace:\n"
                                                               << slurp(trace());
    testpc::Screen want = events_of(trace(), "key_wait")[size_t(n - 1)].screen();
    std::string d;
    bool same = eventually([&] { return (d = diff_screen(term_.shown(), want)).empty(); }, 5);
    EXPECT_TRUE(same) << d;
  }

  bool ended() const { return fs::exists(file("stty.after")) && !slurp(file("stty.after")).empty(); }
  int status() const { return std::atoi(slurp(file("status")).c_str()); }

  std::vector<int> key_codes() const {
    std::vector<int> out;
    for (auto& e : events_of(trace(), "key")) out.push_back(int(e.num("code")));
    return out;
  }

 private:
  testpc::Machine m_;
  Tmux term_;
  std::vector<std::string> sets_;
};

#define REQUIRE_TMUX() \
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed"

// The pids of the children of `pid`.
std::vector<int> children_of(int pid) {
  std::vector<int> out;
  for (auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = slurp(entry.path() / "stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid)
      out.push_back(std::stoi(name));
  }
  return out;
}


// The screen dump dospc --screen writes: 25 rows of text, "--", 25 rows of
// hex attributes, the cursor.
testpc::Screen screen_dump(const std::string& path) {
  testpc::Screen s;
  s.text.clear();
  s.attr.clear();
  std::istringstream in(slurp(path));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  if (lines.size() < 52) {
    ADD_FAILURE() << "no screen dump in " << path;
    return s;
  }
  for (int r = 0; r < 25; ++r) {
    std::u32string text;
    for (size_t i = 0; i < lines[r].size();) {
      unsigned char c = (unsigned char)lines[r][i];
      int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : 3;
      char32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : (c & 0x0F);
      for (int k = 1; k < len; ++k) u = (u << 6) | ((unsigned char)lines[r][i + k] & 0x3F);
      text += u;
      i += size_t(len);
    }
    s.text.push_back(text);
    std::vector<uint8_t> attrs;
    for (int c = 0; c < 80; ++c) attrs.push_back(uint8_t(std::stoi(lines[26 + r].substr(size_t(c) * 2, 2), nullptr, 16)));
    s.attr.push_back(attrs);
  }
  std::istringstream cursor(lines[51]);
  std::string word, shown;
  cursor >> word >> s.cursor_col >> s.cursor_row >> shown;
  s.cursor_visible = shown == "visible";
  return s;
}

// The last row (1-based) of a screen that shows something (a character
// other than a blank, a background other than black), or the cursor's row
// when that is lower.
int end_row_of(const testpc::Screen& s) {
  int end = s.cursor_row;
  for (int r = 0; r < int(s.text.size()); ++r)
    for (int c = 0; c < 80; ++c) {
      char32_t ch = s.text[size_t(r)][size_t(c)];
      if ((ch != U' ' && ch != U'\u00a0' && ch != 0) || (s.attr[size_t(r)][size_t(c)] & 0x70)) end = std::max(end, r + 1);
    }
  return end;
}

// "" when the shell's X is at column 1 of terminal row `row` (0-based) in
// default colours with the cursor shown after it.
std::string diff_x_at(const Shown& t, int row) {
  bool x = int(t.rows.size()) > row && !t.rows[size_t(row)].empty() && t.rows[size_t(row)][0].ch == U'X' &&
           t.rows[size_t(row)][0].fg == -1 && t.rows[size_t(row)][0].bg == -1 && !t.rows[size_t(row)][0].blink &&
           t.cursor_visible && t.col == 1 && t.row == row;
  if (x) return "";
  std::string d = "no X in default colours at 1," + std::to_string(row + 1) + " with the cursor shown after it; cursor at " +
                  std::to_string(t.col + 1) + "," + std::to_string(t.row + 1) + "; rows:\n";
  for (const auto& r : t.rows) {
    for (const Cell& c : r) d += c.ch < 0x80 ? char(c.ch) : '#';
    d += "|\n";
  }
  return d;
}

// After the run: the terminal keeps the final picture down to its last row
// in use and the shell's X follows on the line under it (a picture that
// uses row 25 is scrolled up by one row).
std::string diff_final_picture(const Shown& t, const testpc::Screen& last) {
  int end = end_row_of(last);
  if (end >= 25) return diff_rows(t, last, 0, 1, 24) + diff_x_at(t, 24);
  return diff_rows(t, last, 0, 0, end) + diff_x_at(t, end);
}

// ---- Screens -------------------------------------------------------------

// Every glyph in every colour pair, half of them blinking: the test writes
// each page into the machine's video memory while the probe waits for a
// key; the probe's key wait after the key shows it.
TEST(Terminal, ColourTableOfEveryGlyphInEveryColourMatchesCellForCell) {
  REQUIRE_TMUX();
  TerminalRun run;
  constexpr int kCells = 256 * 128, kPages = (kCells + 1999) / 2000;
  std::string err;
  ASSERT_TRUE(pc::machine_create(run.machine().dir(), err)) << err;
  pc::MachineState* st = pc::machine_map_state(run.machine().dir(), err);
  ASSERT_NE(st, nullptr) << err;
  auto write_page = [&](int page) {
    for (int i = 0; i < 2000; ++i) {
      int n = (page * 2000 + i) % kCells;
      int glyph = n % 256, colours = n / 256;
      st->video[i * 2] = uint8_t(glyph);
      st->video[i * 2 + 1] = uint8_t(colours | (glyph & 1) << 7);
    }
    st->cursor_col = 0;
    st->cursor_row = uint8_t(page % 24);
    st->cursor_visible = page % 3 != 2;
  };
  write_page(0);
  run.start_program("probe", "keys " + std::to_string(kPages));
  for (int page = 0; page < kPages; ++page) {
    run.expect_key_wait_shown(page + 1, "page " + std::to_string(page));
    if (testing::Test::HasFailure()) break;
    if (page + 1 < kPages) write_page(page + 1);
    run.term().type("k");
  }
  EXPECT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(run.status(), 0);
  pc::machine_unmap_state(st);
}

std::string stored(const std::string& password) {
  std::string out = password;
  for (char& c : out) c = char(159 - (unsigned char)c);
  return out;
}

std::string controller(const std::string& record) { return std::string(9993, '\x5a') + stored(record); }

TEST(Terminal, ChangerScreensMatchTheMachineAtEveryKeyWait) {
  REQUIRE_TMUX();
  TerminalRun run;
  run.machine().write_file("C:\\TRELMO4\\GREMP4.EXE", controller("secret"));
  run.start_program("kivret4");
  // The frame with its blinking label, then the red echoes on grey.
  int wait = 1;
  run.expect_key_wait_shown(wait, "the change screen");
  for (const std::string& group : {std::string("secret"), std::string("Nu-pw7"), std::string("Nu-pw7")}) {
    for (char c : group) {
      int before = run.key_waits();
      run.term().type(std::string(1, c));
      ASSERT_TRUE(eventually([&] { return run.key_waits() > before || run.ended(); }));
      if (run.ended()) break;
      run.expect_key_wait_shown(run.key_waits(), std::string("after ") + c);
    }
  }
  run.term().keys("Enter");
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(run.machine().read_file("C:\\TRELMO4\\GREMP4.EXE"), controller("Nu-pw7"));
}

// The not-recorded notice is the changer's last picture: it stays in the
// terminal above the shell's next line (the window scrolls by one row).
TEST(Terminal, APictureLeftAtTheEndStaysAndTheTerminalIsRestored) {
  REQUIRE_TMUX();
  TerminalRun run;
  run.machine().write_file("C:\\TRELMO4\\GREMP4.EXE", controller("      "));
  run.start_program("kivret4");
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(slurp(run.file("stty.after")), slurp(run.file("stty.before")));

  testpc::Screen last = screen_dump(run.file("screen.txt"));
  ASSERT_EQ(last.text.size(), 25u);
  std::string d;
  EXPECT_TRUE(eventually([&] { return (d = diff_final_picture(run.term().shown(), last)).empty(); }, 5)) << d;
}

// The remover starts the cleaner as a child on the same terminal: the child
// draws from the shadow its parent left, the parent goes on from what the
// child drew, and only the first program restores the terminal at the end.
TEST(Terminal, AChildProgramSharesTheTerminalWithItsParent) {
  REQUIRE_TMUX();
  TerminalRun run;
  testpc::Machine& m = run.machine();
  m.write_file("C:\\TRELMO4\\PEXTRO.EXE", "");
  m.write_file("C:\\TRELMO4\\SOVLAN.EXE", testpc::read_host_file(testpc::bin_dir() + "/sovlan"));
  m.write_file("C:\\TRELMO3\\BOSTAR3.EXE", "b");
  m.write_file("C:\\TRELMO3\\DOCS\\README.TXT", "r");
  m.write_file("C:\\CONFIG.SYS", "FILES=30\r\nINSTALL=C:\\TRELMO3\\BOSTAR3.EXE\r\n");
  run.set("dos.cwd=C:\\TRELMO4");
  run.set("clock.mode=virtual");  // the typing effect's waits take no time
  run.start_program("pextro");
  run.expect_key_wait_shown(1, "the remover's first screen");
  run.term().keys("Enter");
  run.expect_key_wait_shown(2, "after the cleaner: hit any key to quit");
  EXPECT_EQ(events_of(run.trace(), "spawn_end").size(), 1u) << slurp(run.trace());
  run.term().keys("Space");
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(slurp(run.file("stty.after")), slurp(run.file("stty.before")));
  testpc::Screen last = screen_dump(run.file("screen.txt"));
  ASSERT_EQ(last.text.size(), 25u);
  std::string d;
  EXPECT_TRUE(eventually([&] { return (d = diff_final_picture(run.term().shown(), last)).empty(); }, 5)) << d;
}

// ---- Graphics --------------------------------------------------------------

// The differences between what an 80x25 terminal shows and a graphics page:
// each cell an upper half block or a blank, each half in the 24-bit colour
// of one of the EGA colours of its 8x4 pixel block (so exactly the block's
// colour where the block is one colour); "" when none.
std::string diff_picture(const Shown& t, const uint8_t* page) {
  std::ostringstream out;
  int bad = 0;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      Cell cell = r < int(t.rows.size()) && c < int(t.rows[r].size()) ? t.rows[r][c] : Cell{U'?'};
      long halves[2] = {-1, -1};
      if (cell.ch == U'\u2580') halves[0] = cell.fg_rgb, halves[1] = cell.bg_rgb;
      if (cell.ch == U' ') halves[0] = halves[1] = cell.bg_rgb;
      for (int h = 0; h < 2; ++h) {
        bool present = false;
        for (int y = r * 8 + h * 4; y < r * 8 + h * 4 + 4 && !present; ++y)
          for (int x = c * 8; x < c * 8 + 8; ++x) present |= long(pc::EGA_PALETTE[page[y * 640 + x]]) == halves[h];
        if (present || ++bad > 5) continue;
        out << "cell " << c + 1 << "," << r + 1 << (h ? " lower" : " upper") << ": U+" << std::hex
            << unsigned(cell.ch) << " colour " << halves[h] << std::dec << " is none of its block's\n";
      }
    }
  if (bad > 5) out << "... " << bad << " halves differ\n";
  return out.str();
}

// The logon screen's door, in graphics mode with its driver and font files:
// while it waits for its key the terminal shows the visual page in half
// blocks (the red door among them); after the key the program restores
// text mode and the terminal shows the text screen again, all of it.
TEST(Terminal, GraphicsShowTheVisualPageAndTextModeComesBack) {
  REQUIRE_TMUX();
  TerminalRun run;
  testpc::Machine& m = run.machine();
  m.write_file("C:\\TRELMO4\\EGAVGA.BGI", slurp(testpc::bin_dir() + "/egavga.bgi"));
  m.write_file("C:\\TRELMO4\\TRIP.CHR", slurp(testpc::bin_dir() + "/trip.chr"));
  m.write_file("C:\\TRELMO4\\LITT.CHR", slurp(testpc::bin_dir() + "/litt.chr"));
  m.write_file("C:\\TRELMO4\\PREF.INI", "[ONSUCCESS] Welcome back\r\n");
  run.start(quote(testpc::bin_dir() + "/lumvex4"), "", "COLORTERM=truecolor");
  ASSERT_TRUE(eventually([&] { return run.key_waits() >= 1; })) << slurp(run.trace());

  std::string err;
  pc::MachineState* st = pc::machine_map_state(m.dir(), err);
  ASSERT_NE(st, nullptr) << err;
  EXPECT_EQ(st->video_mode, 0x0E);
  EXPECT_EQ(st->gfx_visual_page, 3u);
  const uint8_t* page = st->gfx_pages[st->gfx_visual_page & 3];
  std::string d;
  EXPECT_TRUE(eventually([&] { return (d = diff_picture(run.term().shown(), page)).empty(); }, 5)) << d;
  pc::machine_unmap_state(st);
  // The open door: red (EGA 4) from x 331 to 395, y 21 to 169.
  Shown t = run.term().shown();
  int red = 0, half_blocks = 0;
  for (int r = 3; r <= 20 && r < int(t.rows.size()); ++r)
    for (int c = 41; c <= 48 && c < int(t.rows[r].size()); ++c) red += t.rows[r][c].bg_rgb == 0xAA0000;
  for (const auto& row : t.rows)
    for (const Cell& cell : row) half_blocks += cell.ch == U'\u2580';
  EXPECT_EQ(red, 18 * 8);
  EXPECT_GT(half_blocks, 100);
  EXPECT_FALSE(t.cursor_visible);

  run.term().keys("Enter");
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(run.status(), 0);
  testpc::Screen last = screen_dump(run.file("screen.txt"));
  ASSERT_EQ(last.text.size(), 25u);
  EXPECT_EQ(last.attr_at(1, 1), 0x07) << "the program left the text screen blank";
  EXPECT_TRUE(eventually([&] { return (d = diff_final_picture(run.term().shown(), last)).empty(); }, 5)) << d;
}

// The terminal's colour depth for graphics: COLORTERM and the terminfo
// entry of TERM choose it, terminal.colours overrides. The open door (EGA
// red) is 24-bit AA0000, the 256-colour cube's 124, or ANSI red.
TEST(Terminal, GraphicsUseTheColoursTheTerminalHas) {
  REQUIRE_TMUX();
  const struct {
    const char* what;
    std::string env, set;
    long rgb;    // the door's 24-bit colour, or -1
    int index;   // its 256-colour index, or -1
    int ansi;    // its PC colour from SGR 40-47, or -1
  } cases[] = {
      {"COLORTERM=truecolor", "COLORTERM=truecolor TERM=linux", "", 0xAA0000, -1, -1},
      {"xterm-256color in terminfo", "env -u COLORTERM TERM=xterm-256color", "", -1, 124, -1},
      {"the Linux console", "env -u COLORTERM TERM=linux", "", -1, -1, 4},
      {"an unknown TERM", "env -u COLORTERM TERM=no-such-terminal", "", -1, -1, 4},
      {"terminal.colours=16 over COLORTERM", "COLORTERM=truecolor", "terminal.colours=16", -1, -1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalRun run;
    testpc::Machine& m = run.machine();
    m.write_file("C:\\TRELMO4\\EGAVGA.BGI", slurp(testpc::bin_dir() + "/egavga.bgi"));
    m.write_file("C:\\TRELMO4\\TRIP.CHR", slurp(testpc::bin_dir() + "/trip.chr"));
    m.write_file("C:\\TRELMO4\\LITT.CHR", slurp(testpc::bin_dir() + "/litt.chr"));
    if (!c.set.empty()) run.set(c.set);
    run.start(quote(testpc::bin_dir() + "/lumvex4"), "", c.env);
    ASSERT_TRUE(eventually([&] { return run.key_waits() >= 1; })) << slurp(run.trace());
    int door = 0;
    std::string raw;
    EXPECT_TRUE(eventually([&] {
      Shown t = run.term().shown();
      door = 0;
      for (int r = 3; r <= 20 && r < int(t.rows.size()); ++r)
        for (int col = 41; col <= 48 && col < int(t.rows[r].size()); ++col) {
          const Cell& cell = t.rows[r][col];
          door += c.rgb >= 0 ? cell.bg_rgb == c.rgb : c.index >= 0 ? cell.bg256 == c.index : cell.bg == c.ansi;
        }
      return door == 18 * 8;
    }, 5)) << door << " door cells\n" << run.term().tmux("capture-pane -p -e -t t").second.substr(0, 2000);
    raw = run.term().tmux("capture-pane -p -e -t t").second;
    if (c.rgb < 0) {
      EXPECT_EQ(raw.find("8;2;"), std::string::npos) << "24-bit colour sent";
    }
    run.term().keys("Enter");
    ASSERT_TRUE(eventually([&] { return run.ended(); }));
  }
}

// Where the shell goes on after a program: under the last row that shows
// something, or under the cursor when that is lower; a picture that uses
// row 25 scrolls up by one.
TEST(Terminal, TheShellGoesOnUnderTheLastRowInUse) {
  REQUIRE_TMUX();
  const struct {
    const char* what;
    std::string args;
    int x_row;         // 0-based terminal row of the shell's X
    int text_row;      // where "Bye" is shown then (0-based)
  } cases[] = {
      {"text on the first row", "clear text Bye", 1, 0},
      {"the cursor below the text", "clear text Bye goto 1 10", 10, 0},
      {"a blue blank row below the text", "clear text Bye goto 1 14 color 0x1f text ' ' goto 1 2", 14, 0},
      {"text on the last row", "clear goto 1 25 text Bye goto 1 1", 24, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalRun run;
    run.start_program("probe", c.args);
    ASSERT_TRUE(eventually([&] { return run.ended(); }));
    std::string d;
    EXPECT_TRUE(eventually([&] {
      Shown t = run.term().shown();
      d = diff_x_at(t, c.x_row);
      std::u32string bye;
      for (int col = 0; col < 3 && c.text_row < int(t.rows.size()) && col < int(t.rows[c.text_row].size()); ++col)
        bye += t.rows[c.text_row][col].ch;
      if (bye != U"Bye") d += "no Bye on row " + std::to_string(c.text_row + 1) + "\n";
      return d.empty();
    }, 5)) << d << run.term().tmux("capture-pane -p -t t").second;
  }
}

// At 70x20 the notice stands in for the screen; it ends with the program,
// and the shell goes on at the top of a cleared terminal.
TEST(Terminal, TheTooSmallNoticeGoesWithTheProgram) {
  REQUIRE_TMUX();
  TerminalRun run(70, 20);
  run.start_program("probe", "text Hi keys 1");
  std::string text;
  ASSERT_TRUE(eventually([&] {
    text = run.term().tmux("capture-pane -p -t t").second;
    return text.find("needs a terminal of 80x25") != std::string::npos;
  }, 5)) << text;
  run.term().type("q");
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  std::string d;
  EXPECT_TRUE(eventually([&] {
    text = run.term().tmux("capture-pane -p -t t").second;
    d = diff_x_at(run.term().shown(), 0);
    return d.empty() && text.find("needs a terminal") == std::string::npos;
  }, 5)) << d << text;
}

// The leave key (Ctrl+] unless terminal.leave_key says otherwise) ends the
// run: the program it reached, and the programs that started it, end with
// 123; the key is no program's; the terminal is restored.
TEST(Terminal, TheLeaveKeyEndsTheRunAndRestoresTheTerminal) {
  REQUIRE_TMUX();
  const struct {
    const char* what;
    std::string set, key;
    bool child;  // pressed while a program started by another reads keys
  } cases[] = {
      {"Ctrl+]", "", "C-]", false},
      {"Ctrl+] in a child program", "", "C-]", true},
      {"terminal.leave_key=alt+q", "terminal.leave_key=alt+q", "M-q", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalRun run;
    if (!c.set.empty()) run.set(c.set);
    if (c.child) {
      run.machine().write_file("C:\\PROBE.EXE", testpc::read_host_file(testpc::bin_dir() + "/probe"));
      run.start_program("probe", "color 0x1e text Parent spawn 'C:\\PROBE.EXE' keys 3");
    } else {
      run.start_program("probe", "color 0x1e text Leave keys 3");
    }
    ASSERT_TRUE(eventually([&] { return run.key_waits() >= 1; })) << slurp(run.trace());
    run.term().type("a");
    ASSERT_TRUE(eventually([&] { return run.key_codes().size() == 1; }));
    run.term().keys(c.key);
    ASSERT_TRUE(eventually([&] { return run.ended(); })) << slurp(run.trace());
    EXPECT_EQ(run.status(), 123);
    EXPECT_EQ(run.key_codes(), std::vector<int>{97}) << "the leave key reached the program";
    EXPECT_EQ(slurp(run.file("stty.after")), slurp(run.file("stty.before")));
    EXPECT_EQ(events_of(run.trace(), "left").size(), 1u);
    std::vector<testpc::Event> exits = events_of(run.trace(), "exit");
    ASSERT_EQ(exits.size(), c.child ? 2u : 1u) << slurp(run.trace());
    for (auto& e : exits) EXPECT_EQ(e.num("code"), 123);
    // The parent went no further than the end of its child.
    EXPECT_EQ(slurp(run.file("screen.txt")).find("{123}"), std::string::npos);
    std::string d;
    EXPECT_TRUE(eventually([&] { return (d = diff_x_at(run.term().shown(), 1)).empty(); }, 5)) << d;
  }
}

// In a boot the launcher waits for each program of CONFIG.SYS: the leave
// key in one of them ends the boot there, and dospc with it.
TEST(Terminal, TheLeaveKeyEndsABoot) {
  REQUIRE_TMUX();
  TerminalRun run;
  run.machine().write_file("C:\\PROBE.EXE", testpc::read_host_file(testpc::bin_dir() + "/probe"));
  run.machine().write_file("C:\\CONFIG.SYS", "SWITCHES=/F\r\nINSTALL=C:\\PROBE.EXE keys 2\r\nINSTALL=C:\\PROBE.EXE text Second\r\n");
  run.start("boot");
  ASSERT_TRUE(eventually([&] { return run.key_waits() >= 1; })) << slurp(run.trace());
  run.term().keys("C-]");
  ASSERT_TRUE(eventually([&] { return run.ended(); })) << slurp(run.trace());
  EXPECT_EQ(run.status(), 123);
  EXPECT_EQ(events_of(run.trace(), "start").size(), 1u) << "the second INSTALL= line ran";
  EXPECT_EQ(events_of(run.trace(), "left").size(), 1u);
  EXPECT_EQ(slurp(run.file("stty.after")), slurp(run.file("stty.before")));
}

// On the real clock a print to a file is over in a moment: the print
// module's last picture (100 %) stays on the terminal for a while before
// the viewer that started it draws its text again.
TEST(Terminal, TheLastPictureOfAPrintIsSeenBeforeTheViewerRedraws) {
  REQUIRE_TMUX();
  TerminalRun run;
  testpc::Machine& m = run.machine();
  m.write_file("C:\\TRELMO4\\VUSPEK.EXE", slurp(testpc::bin_dir() + "/vuspek"));
  m.write_file("C:\\TRELMO4\\TWINDEL.EXE", slurp(testpc::bin_dir() + "/twindel"));
  m.write_file("C:\\TRELMO4\\NOTE.TXT", "A short note.\r\n");
  run.set("dos.cwd=C:\\TRELMO4");
  run.set("lpt1.output=jobs:printed");
  run.start(quote("C:\\TRELMO4\\VUSPEK.EXE"), quote("C:\\TRELMO4\\NOTE.TXT"));
  // p prints; then the port (1, Enter) and the type (e, Enter).
  int waits = 0;
  for (const char* key : {"p", "1", "Enter", "e", "Enter"}) {
    ASSERT_TRUE(eventually([&] { return run.key_waits() > waits; })) << slurp(run.trace());
    waits = run.key_waits();
    run.term().keys(key);
  }
  // The printer check takes about 5 s, the print itself no time.
  bool seen = false;
  ASSERT_TRUE(eventually([&] {
    std::string text = run.term().tmux("capture-pane -p -t t").second;
    seen |= text.find("100 % Complete") != std::string::npos;
    return run.key_waits() > waits;
  }, 20)) << slurp(run.trace());
  EXPECT_TRUE(seen) << "the print module's last picture was never on the terminal";
  std::vector<testpc::Event> exits = events_of(run.trace(), "exit"), ends = events_of(run.trace(), "spawn_end");
  ASSERT_EQ(exits.size(), 1u);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_GE(ends[0].t - exits[0].t, 350) << "the viewer went on at once";
  run.term().keys("Escape");
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(slurp(m.dir() + "/printed/lpt1-0001.prn"), std::string(5, '\n') + "A short note.\r\n\a\f");
}

// ---- Keys ------------------------------------------------------------------

TEST(Terminal, KeysArriveAsAPcKeyboardDeliversThem) {
  REQUIRE_TMUX();
  const struct {
    const char* keys;  // send-keys arguments, one press each
    std::vector<int> codes;
  } cases[] = {
      {"F1", {0, 59}},     {"F5", {0, 63}},      {"F10", {0, 68}},   {"F12", {0, 134}},   {"Up", {0, 72}},
      {"Down", {0, 80}},   {"Left", {0, 75}},    {"Right", {0, 77}}, {"Home", {0, 71}},   {"End", {0, 79}},
      {"PPage", {0, 73}},  {"NPage", {0, 81}},   {"IC", {0, 82}},    {"DC", {0, 83}},     {"BSpace", {8}},
      {"Enter", {13}},     {"Tab", {9}},         {"Escape", {27}},   {"C-c", {3}},        {"C-z", {26}},
      {"C-s", {19}},       {"C-q", {17}},        {"'C-\\'", {28}},   {"a", {97}},         {"Escape x", {0, 45}},
      {"C-Left", {0, 115}}, {"S-F2", {0, 85}},   {"M-q", {0, 16}},   {"M-Z", {0, 44}},    {"M-7", {0, 126}},
  };
  int total = 0;
  for (const auto& c : cases) total += int(c.codes.size());
  TerminalRun run;
  run.start_program("probe", "keys " + std::to_string(total));
  std::vector<int> want;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_TRUE(eventually([&] { return run.key_codes().size() == want.size() && run.key_waits() > 0; }));
    run.term().keys(c.keys);
    want.insert(want.end(), c.codes.begin(), c.codes.end());
    ASSERT_TRUE(eventually([&] { return run.key_codes().size() >= want.size(); })) << "got only "
                                                                                    << run.key_codes().size();
    EXPECT_EQ(run.key_codes(), want);
  }
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(run.status(), 0) << "Ctrl+C, Ctrl+Z and Ctrl+\\ are keys, not signals";
}

TEST(Terminal, KeysTypedAheadWaitForTheProgram) {
  REQUIRE_TMUX();
  TerminalRun run;
  // Typed while the program waits (the clock is real), before it reads a key.
  run.start_program("probe", "wait 1500 keys 5");
  ASSERT_TRUE(eventually([&] { return !events_of(run.trace(), "wait").empty(); }));
  run.term().type("ab");
  run.term().keys("F3 c");
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(run.key_codes(), (std::vector<int>{97, 98, 0, 61, 99}));
  EXPECT_TRUE(events_of(run.trace(), "key_wait").empty()) << "every key was there before the first read";
}

// More keys than the ring holds, typed while the first program waits and
// before it becomes the next one: the ring takes 15, the rest wait in the
// terminal, and the next program reads all of them in order.
TEST(Terminal, KeysBeyondTheRingReachTheNextProgram) {
  REQUIRE_TMUX();
  TerminalRun run;
  run.machine().write_file("C:\\PROBE.EXE", testpc::read_host_file(testpc::bin_dir() + "/probe"));
  const std::string typed = "abcdefghijklmnopq";
  run.start_program("probe", "wait 1500 exec 'C:\\PROBE.EXE' keys " + std::to_string(typed.size()));
  ASSERT_TRUE(eventually([&] { return !events_of(run.trace(), "wait").empty(); }));
  run.term().type(typed);
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(run.status(), 0);
  std::vector<int> want(typed.begin(), typed.end());
  EXPECT_EQ(run.key_codes(), want);
}

// ---- The terminal's state --------------------------------------------------

TEST(Terminal, TheTerminalIsRestoredAfterSigtermFromOutsideAndAfterACrash) {
  REQUIRE_TMUX();
  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "crash (SIGABRT)" : "SIGTERM from outside");
    TerminalRun run;
    run.start_program("probe", "color 0x9e text Hello cursor hidden keys 1 crash");
    run.expect_key_wait_shown(1, "the probe waits");
    if (crash) {
      run.term().type("k");
    } else {
      // The pane runs sh, sh runs dospc, dospc runs the probe.
      std::vector<int> probe;
      for (int launcher : children_of(run.term().pane_pid()))
        for (int p : children_of(launcher)) probe.push_back(p);
      ASSERT_EQ(probe.size(), 1u);
      ASSERT_EQ(kill(probe[0], SIGTERM), 0);
    }
    ASSERT_TRUE(eventually([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 128 + (crash ? SIGABRT : SIGTERM));
    EXPECT_EQ(slurp(run.file("stty.after")), slurp(run.file("stty.before")));
    std::string d;
    EXPECT_TRUE(eventually([&] {
      Shown t = run.term().shown();
      d.clear();
      // dospc's word on the signal follows on the line under "Hello", the
      // picture's last row, and X under it in default colours, with the
      // cursor shown again. The word names the probe's host path, so it
      // takes as many rows as that path makes it long.
      int sig = crash ? SIGABRT : SIGTERM;
      std::string word = "dospc: " + testpc::bin_dir() + "/probe was killed by signal " + std::to_string(sig) +
                         " (" + strsignal(sig) + ")";
      d = diff_x_at(t, 1 + int((word.size() + 79) / 80));
      if (t.rows.size() < 2 || t.rows[1].size() < 6 || t.rows[1][0].ch != U'd' || t.rows[1][5].ch != U':')
        d += "no dospc: on row 2\n";
      return d.empty();
    }, 5)) << d;
  }
}

TEST(Terminal, ATooSmallTerminalSaysSoAndARedrawFollowsTheResize) {
  REQUIRE_TMUX();
  TerminalRun run(60, 20);
  run.start_program("probe", "color 0x1f text Resized keys 1");
  ASSERT_TRUE(eventually([&] { return run.key_waits() >= 1; }));
  std::string text;
  EXPECT_TRUE(eventually([&] {
    text = run.term().tmux("capture-pane -p -t t").second;
    return text.find("needs a terminal of 80x25") != std::string::npos && text.find("60x20") != std::string::npos;
  }, 5)) << text;
  EXPECT_EQ(text.find("Resized"), std::string::npos) << "nothing of the PC screen is drawn cut";
  EXPECT_EQ(run.term().tmux("resize-window -t t -x 80 -y 25").first, 0);
  run.expect_key_wait_shown(1, "after the resize");
  run.term().type("q");
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
}

// A program binary started on its own runs on the default machine
// ($XDG_DATA_HOME/dospc/default) and in the terminal.
TEST(Terminal, AProgramRunDirectlyUsesTheDefaultMachineAndTheTerminal) {
  REQUIRE_TMUX();
  TerminalRun run;
  std::string data = run.file("data");
  run.term().start("XDG_DATA_HOME=" + quote(data) + " " + quote(testpc::bin_dir() + "/probe") +
                   " clear color 0x4e text Direct keys 1\necho $? > " + quote(run.file("status")) +
                   "\nexec sleep 600\n");
  std::string d;
  EXPECT_TRUE(eventually([&] {
    Shown t = run.term().shown();
    std::u32string first;
    for (int c = 0; c < 6 && !t.rows.empty() && c < int(t.rows[0].size()); ++c) first += t.rows[0][c].ch;
    return first == U"Direct" && t.rows[0][0].fg == 14 && t.rows[0][0].bg == 4;
  }, 10)) << run.term().tmux("capture-pane -p -e -t t").second;
  EXPECT_TRUE(fs::exists(data + "/dospc/default/machine.ini"));
  run.term().keys("Escape");
  EXPECT_TRUE(eventually([&] { return !slurp(run.file("status")).empty(); }));
  EXPECT_EQ(run.status(), 0);
}

}  // namespace

namespace {

// SIGKILL gives the program no chance to restore the terminal: the
// launcher does it, so that the shell comes back in cooked mode, with the
// cursor shown and default colours, and the launcher's own message starts
// in column 1 of a fresh line.
TEST(Terminal, TheLauncherRestoresTheTerminalAfterItsProgramIsKilled) {
  REQUIRE_TMUX();
  TerminalRun run;
  run.start_program("probe", "color 0x9e text Hello cursor hidden keys 1");
  run.expect_key_wait_shown(1, "the probe waits");
  std::vector<int> probe;
  for (int launcher : children_of(run.term().pane_pid()))
    for (int p : children_of(launcher)) probe.push_back(p);
  ASSERT_EQ(probe.size(), 1u);
  ASSERT_EQ(kill(probe[0], SIGKILL), 0);
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(run.status(), 128 + SIGKILL);
  EXPECT_EQ(slurp(run.file("stty.after")), slurp(run.file("stty.before")));
  std::string d;
  EXPECT_TRUE(eventually([&] {
    Shown t = run.term().shown();
    d.clear();
    if (!(t.rows.size() >= 25 && !t.rows[24].empty() && t.rows[24][0].ch == U'X' && t.rows[24][0].fg == -1 &&
          t.rows[24][0].bg == -1 && !t.rows[24][0].blink))
      d += "no X in default colours at 1,25\n";
    if (!t.cursor_visible) d += "the cursor is still hidden\n";
    bool message = false;
    for (const auto& row : t.rows) {
      std::u32string text;
      for (const Cell& c : row) text += c.ch;
      if (text.find(U"dospc: ") == 0) message = true;
    }
    if (!message) d += "the launcher's message does not start a line\n";
    return d.empty();
  }, 5)) << d << run.term().tmux("capture-pane -p -t t").second;
}

// dospc without a program boots the machine into its prompt in the
// terminal: a command typed there runs, EXIT switches the machine off.
TEST(Terminal, TheBootEndsAtThePromptWhereCommandsRun) {
  REQUIRE_TMUX();
  TerminalRun run;
  run.machine().write_file("C:\\CONFIG.SYS", "SWITCHES=/F\r\n");
  run.start("");
  run.expect_key_wait_shown(1, "the prompt after the boot");
  run.term().type("VER");
  run.term().keys("Enter");
  // Each typed key may be waited for; the wait that counts is the one
  // after the command ran.
  auto wait_after_command = [&](testpc::Event& out) {
    bool ran = false, found = false;
    for (auto& e : read_trace(run.trace())) {
      ran |= e.ev == "command";
      if (ran && e.ev == "key_wait") {
        out = e;
        found = true;
      }
    }
    return found;
  };
  testpc::Event wait;
  ASSERT_TRUE(eventually([&] { return wait_after_command(wait); })) << slurp(run.trace());
  testpc::Screen after_ver = wait.screen();
  bool shown = false;
  for (int r = 1; r <= 25; ++r) shown |= after_ver.row(r).rfind("DOS Version 6.22", 0) == 0;
  EXPECT_TRUE(shown);
  std::string d;
  EXPECT_TRUE(eventually([&] { return (d = diff_screen(run.term().shown(), after_ver)).empty(); }, 5)) << d;
  run.term().type("EXIT");
  run.term().keys("Enter");
  ASSERT_TRUE(eventually([&] { return run.ended(); }));
  EXPECT_EQ(run.status(), 0);
}

// A program started at the prompt restarts the machine: a person sees it
// boot again, to the prompt, and EXIT there ends the run.
TEST(Terminal, ARestartFromThePromptBootsBackToThePrompt) {
  REQUIRE_TMUX();
  TerminalRun run;
  run.machine().write_file("C:\\CONFIG.SYS", "SWITCHES=/F\r\n");
  run.machine().write_file("C:\\PROBE.EXE", slurp(testpc::bin_dir() + "/probe"));
  run.start("");
  run.expect_key_wait_shown(1, "the prompt after the boot");
  run.term().type("PROBE restart");
  run.term().keys("Enter");
  ASSERT_TRUE(eventually([&] { return events_of(run.trace(), "boot").size() == 2; })) << slurp(run.trace());
  ASSERT_TRUE(eventually([&] {
    auto shown = run.term().shown();
    for (const auto& row : shown.rows) {
      std::string text;
      for (const auto& c : row) text += char(c.ch < 128 ? c.ch : '?');
      if (text.rfind("Warm start", 0) == 0) return true;
    }
    return false;
  })) << run.term().tmux("capture-pane -p -t t").second;
  ASSERT_TRUE(eventually([&] { return events_of(run.trace(), "start").size() >= 3; }));
  run.term().type("EXIT");
  run.term().keys("Enter");
  ASSERT_TRUE(eventually([&] { return run.ended(); })) << run.term().tmux("capture-pane -p -t t").second;
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(events_of(run.trace(), "command").size(), 2u);
}

}  // namespace
