// Runs a program binary on a fresh headless machine and hands back what a
// test compares: the exit status, the trace, the final screen, the files.
//
//   testpc::Machine m;
//   m.write_file("C:\\TRELMO4\\GREMP4.EXE", bytes);
//   auto run = m.run("kivret4", "abcdef{wait}{Esc}");
//   EXPECT_EQ(run.status, 0);
//   EXPECT_EQ(run.screen.row(1), "...");
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testpc {

// One screen: 25 rows of 80 cells, as the dump and key-wait events give it.
struct Screen {
  std::vector<std::u32string> text;      // 25 rows of 80 Unicode look-alikes
  std::vector<std::vector<uint8_t>> attr;  // 25 rows of 80 attribute bytes
  int cursor_col = 1, cursor_row = 1;    // 1-based
  bool cursor_visible = true;

  std::string row(int r) const;           // row r (1-based) as UTF-8
  std::string cells(int col, int r, int n) const;  // n cells from (col, r) as UTF-8
  uint8_t attr_at(int col, int r) const;  // 1-based
};

// One trace event.
struct Event {
  std::string ev;
  long long t = 0;
  std::string json;  // the whole line
  // Field accessors (a missing field gives the fallback / "").
  long long num(const std::string& key, long long fallback = -1) const;
  std::string str(const std::string& key) const;  // decoded UTF-8
  bool has(const std::string& key) const;
  // An array of strings (the args of start, spawn and exec); {} otherwise.
  std::vector<std::string> strings(const std::string& key) const;
  Screen screen() const;  // key_wait events: the screen at that moment
};

// Reads one trace line with a strict JSON parser: false when the line is
// not one valid JSON object (of valid UTF-8).
bool event_of_line(const std::string& line, Event& e);

struct Run {
  int status = -1;              // the launcher's exit status
  bool hung = false;            // killed by the hang guard (reported as a failure)
  std::vector<Event> events;    // the trace, in order
  Screen screen;                // the screen at the end
  std::string stdout_text;      // all "stdout" event texts joined (UTF-8)
  std::string stderr_text;
  std::string launcher_stderr;  // what dospc itself wrote to the host's stderr

  std::vector<Event> of(const std::string& ev) const;  // events of one kind
  std::vector<Screen> key_wait_screens() const;
};

class Machine {
 public:
  Machine();   // a fresh machine in a new temporary directory
  ~Machine();  // removes it
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const std::string& dir() const { return dir_; }
  // Host path of a DOS path on this machine ("C:\\TRELMO4\\X" -> DIR/drives/c/TRELMO4/X):
  // each name as it is on the host when one differs from it only in case
  // (DOS stores new names in upper case), else as written.
  std::string host_path(const std::string& dos_path) const;
  // Fixtures: writes a host file (directories made as needed).
  void write_file(const std::string& dos_path, const std::string& bytes);
  void make_dir(const std::string& dos_path);
  std::string read_file(const std::string& dos_path) const;
  bool exists(const std::string& dos_path) const;
  // Sets DOS attributes through `dospc attrib` (e.g. "+R"); asserts success.
  void attrib(const std::string& dos_path, const std::string& flags);
  // A --set SECTION.KEY=VALUE for every following run.
  void set(const std::string& assignment);
  // How long a run may take before it counts as hung (default two minutes).
  void hang_guard(int ms) { hang_guard_ms_ = ms; }
  // The host file operations of the last run, as the fault injector counted
  // them (the program and the programs it started; faults.at numbers them):
  // all of them, or those of one faults.op kind ("write").
  long long file_operations(const std::string& kind = "any") const;
  // More launcher options for every following run (each word one argument).
  void option(const std::string& word) { options_.push_back(word); }
  // false: the following runs leave out --headless, as a person's run (with
  // no terminal there is still no frontend; a restart boots the machine).
  void set_headless(bool on) { headless_ = on; }

  // Runs build/bin/PROGRAM (or a DOS path when it contains '\\') with a key script.
  Run run(const std::string& program, const std::string& keys = "",
          const std::vector<std::string>& args = {});
  // dospc boot with a key script: the INSTALL= lines, then back to the host
  // (boot.shell=none), as a boot was before the machine had a prompt.
  Run boot(const std::string& keys = "");

 private:
  Run launch(const std::string& keys, const std::vector<std::string>& what);
  std::string dir_;
  std::vector<std::string> sets_;
  std::vector<std::string> options_;
  bool headless_ = true;
  int runs_ = 0;
  int hang_guard_ms_ = 0;
};

// Where the built binaries are (build/bin), from the test binary's own location.
std::string bin_dir();

// A whole host file ("" when it cannot be read).
std::string read_host_file(const std::string& path);
// A word for the shell: in single quotes, quotes inside escaped.
std::string shell_quote(const std::string& s);
// Runs a shell command line; its exit status and its output (stdout and stderr).
std::pair<int, std::string> shell(const std::string& cmd);

}  // namespace testpc
