// Shared by the installer's end-to-end tests: a distribution directory of
// nineteen files, the key scripts of the usual runs, expected screens built
// cell by cell, and readers for the trace's tones and waits.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/video/cp437.h"
#include "tests/support/dospc_run.h"

namespace installer_test {

using testpc::Machine;

inline const std::string kDist = "C:\\DIST";

// One entry of the install file table as its file line shows it.
struct TableEntry {
  const char* source;
  const char* destination;
  const char* label;
};

inline const std::vector<TableEntry> kTable = {
    {"litt.chr", "C:\\TRELMO4\\litt.chr", "Font 1"},
    {"trip.chr", "C:\\TRELMO4\\trip.chr", "Font 2"},
    {"egavga.bgi", "C:\\TRELMO4\\egavga.bgi", "Display Driver"},
    {"lumvex4.exe", "C:\\TRELMO4\\lumvex4.exe", "Execution On Logon"},
    {"kivret4.exe", "C:\\TRELMO4\\kivret4.exe", "Password Changer"},
    {"bostar4.exe", "C:\\TRELMO4\\bostar4.exe", "Security Controller 1"},
    {"pextro.exe", "C:\\TRELMO4\\pextro.exe", "Old Version Remover"},
    {"sovlan.exe", "C:\\TRELMO4\\sovlan.exe", "Directory and File Cleaner"},
    {"pref.ini", "C:\\TRELMO4\\pref.ini", "Preference File"},
    {"fembly.txt", "C:\\TRELMO4\\fembly.txt", "Registration Form"},
    {"trelmo4.doc", "C:\\TRELMO4\\trelmo4.doc", "Text Manual (ASCII)"},
    {"trelmo4.hlp", "C:\\TRELMO4\\trelmo4.hlp", "Windows Help (Hypertext)"},
    {"trelmo.run", "C:\\TRELMO4\\trelmo.run", "User Authority Controller"},
    {"gremp4.exe", "C:\\TRELMO4\\gremp4.exe", "Security Controller 2"},
    {"nulvar.exe", "C:\\TRELMO4\\nulvar.exe", "Temporary Disable Module"},
    {"vuspek.exe", "C:\\TRELMO4\\vuspek.exe", "Text Viewing/Printing Utility"},
    {"twindel.exe", "C:\\TRELMO4\\twindel.exe", "Print Module For VUSPEK.EXE"},
    {"readme.txt", "C:\\TRELMO4\\readme.txt", "Readme file"},
    {"kwevon.bat", "C:\\TRELMO4\\kwevon.bat", "Version identifier"},
};

inline std::string pad(std::string s, size_t n) {
  s.resize(std::max(n, s.size()), ' ');
  return s;
}

// "%-15s %-25s %-30s"
inline std::string file_line(const std::string& a, const std::string& b, const std::string& c) {
  return pad(a, 15) + " " + pad(b, 25) + " " + pad(c, 30);
}
inline std::string file_line(int i) { return file_line(kTable[i].source, kTable[i].destination, kTable[i].label); }

// The bytes of source file i: its name, every byte value (CR LF and Ctrl-Z
// among them, which a text-mode copy would change) and a length of its own.
inline std::string source_bytes(int i) {
  std::string s = std::string("file ") + kTable[i].source + "\r\n";
  for (int b = 0; b < 256; ++b) s += char(b);
  for (int k = 0; k < 37 * i; ++k) s += char((k * 31 + i) & 0xFF);
  return s;
}

// A DOS path found as DOS finds it, without case ("" when there is none):
// the programs name files in any case and a new file takes the case as written.
inline std::string host_path_nocase(const Machine& m, const std::string& dos_path) {
  namespace fs = std::filesystem;
  std::string literal = m.host_path(dos_path);
  std::string root = m.dir() + "/drives/";
  fs::path p = literal.substr(0, root.size() + 1);  // .../drives/c
  std::istringstream rest(literal.substr(root.size() + 2));
  for (std::string part; std::getline(rest, part, '/');) {
    if (part.empty()) continue;
    std::error_code ec;
    fs::path found;
    for (const auto& entry : fs::directory_iterator(p, ec)) {
      std::string name = entry.path().filename().string();
      if (name.size() == part.size() &&
          std::equal(name.begin(), name.end(), part.begin(), [](char a, char b) { return std::toupper((unsigned char)a) == std::toupper((unsigned char)b); }))
        found = entry.path();
    }
    if (found.empty()) return "";
    p = found;
  }
  return p.string();
}

inline bool exists_nocase(const Machine& m, const std::string& dos_path) { return !host_path_nocase(m, dos_path).empty(); }

inline std::string read_nocase(const Machine& m, const std::string& dos_path) {
  std::string host = host_path_nocase(m, dos_path);
  EXPECT_FALSE(host.empty()) << "no file " << dos_path;
  return host.empty() ? "" : testpc::read_host_file(host);
}

// The probe program: a stand-in for the outside viewers that the installer
// starts (it ends at once, with code 1 for the argument it does not know).
inline std::string probe_bytes() { return testpc::read_host_file(testpc::bin_dir() + "/probe"); }

struct DistOptions {
  std::string dir = kDist;
  std::set<std::string> omit;     // source names left out
  bool viewed = true;             // VIEW.ID already there: the manual is not offered
  bool runnable_viewer = false;   // vuspek.exe is the probe, so that it can be started
  bool picture_viewer = false;    // zumpel.exe (not one of the nineteen) is the probe
  const char* config_sys = "FILES=30\r\n";  // C:\CONFIG.SYS before the run; nullptr: none
};

// Writes a distribution directory (and a start-up file) and makes it the current directory of
// every following run.
inline void make_distribution(Machine& m, const DistOptions& o = {}) {
  for (int i = 0; i < (int)kTable.size(); ++i) {
    if (o.omit.count(kTable[i].source)) continue;
    std::string bytes = source_bytes(i);
    if (o.runnable_viewer && std::string(kTable[i].source) == "vuspek.exe") bytes = probe_bytes();
    m.write_file(o.dir + "\\" + kTable[i].source, bytes);
  }
  if (o.viewed) m.write_file(o.dir + "\\VIEW.ID", "");
  if (o.picture_viewer) m.write_file(o.dir + "\\zumpel.exe", probe_bytes());
  if (o.config_sys) m.write_file("C:\\CONFIG.SYS", o.config_sys);
  m.set("dos.cwd=" + o.dir);
}

// Key scripts. Every key is given at its own wait: the introduction
// discards the keys typed ahead of it.
inline const char* const kIntroKey = "{wait}x";
// A second run without version 3 on a machine with a CONFIG.SYS: the
// introduction, then the success screen.
inline const char* const kInstallKeys = "{wait}x{wait}k";

// ---- screens --------------------------------------------------------------

// Colours as attribute bytes.
enum : uint8_t {
  YELLOW_ON_BLUE = 0x1E,
  BLUE_ON_BLUE = 0x11,
  WHITE_ON_BLACK = 0x0F,
  BLACK_ON_GREY = 0x70,
  YELLOW_ON_GREY = 0x7E,
  BLUE_ON_GREY = 0x71,
  GREEN_ON_GREY = 0x72,
  RED_ON_GREY = 0x74,
};

// An expected screen: cells put at screen positions (1-based).
struct Expected {
  std::vector<std::u32string> text;
  std::vector<std::vector<uint8_t>> attr;
  explicit Expected(uint8_t a) : text(25, std::u32string(80, U' ')), attr(25, std::vector<uint8_t>(80, a)) {}
  // UTF-8 text from (col, row), left to right, on one row.
  Expected& put(int col, int row, const std::string& utf8, uint8_t a) {
    std::u32string t = pc::utf32_of(utf8);
    for (size_t k = 0; k < t.size(); ++k) {
      EXPECT_LE(col + (int)k, 80) << "expected text runs past column 80 on row " << row;
      if (col + (int)k > 80) break;
      text[row - 1][col - 1 + k] = t[k];
      attr[row - 1][col - 1 + k] = a;
    }
    return *this;
  }
  // Rows of text from (col, row) down, all in one colour.
  Expected& rows(int col, int row, const std::vector<std::string>& lines, uint8_t a) {
    for (size_t k = 0; k < lines.size(); ++k) put(col, row + (int)k, lines[k], a);
    return *this;
  }
  Expected& fill(int left, int top, int right, int bottom, char32_t ch, uint8_t a) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) {
        text[r - 1][c - 1] = ch;
        attr[r - 1][c - 1] = a;
      }
    return *this;
  }
};


// Compares a screen cell by cell, characters and attributes, and the cursor.
inline void expect_screen(const testpc::Screen& s, const Expected& e, int cursor_col, int cursor_row) {
  ASSERT_EQ(s.text.size(), 25u);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(s.row(r), pc::utf8_of(e.text[r - 1])) << "text of row " << r;
    for (int c = 1; c <= 80; ++c) {
      if (s.attr_at(c, r) != e.attr[r - 1][c - 1]) {
        ADD_FAILURE() << "attribute at column " << c << " row " << r << ": 0x" << std::hex << int(s.attr_at(c, r))
                      << ", expected 0x" << int(e.attr[r - 1][c - 1]);
        break;  // one report per row
      }
    }
  }
  EXPECT_EQ(s.cursor_col, cursor_col);
  EXPECT_EQ(s.cursor_row, cursor_row);
  EXPECT_TRUE(s.cursor_visible);
}

// The title screen as it stands once the main window is in place: the
// blue frame, the title and footer, the light grey window with the welcome
// line typed out.
inline Expected title_screen() {
  Expected e(BLUE_ON_BLUE);
  e.fill(1, 1, 80, 1, U'█', BLUE_ON_BLUE);
  e.fill(1, 24, 80, 24, U'█', BLUE_ON_BLUE);
  e.fill(1, 2, 1, 23, U'█', BLUE_ON_BLUE);
  e.fill(80, 2, 80, 23, U'█', BLUE_ON_BLUE);
  e.fill(1, 25, 80, 25, U' ', YELLOW_ON_BLUE);  // row 25 keeps the cleared start screen
  e.put(35, 1, "TRELMO 4.1", YELLOW_ON_BLUE);
  e.put(14, 24, "► Please do not interrupt the installation process. ◄", YELLOW_ON_BLUE);
  // Cleared while the foreground was still the title's yellow.
  e.fill(2, 2, 79, 23, U' ', YELLOW_ON_GREY);
  // The main window starts at screen column 2, row 2: window (16,2) is (17,3).
  e.put(17, 3, "► W E L C O M E   T O   I N S T A L L A T I O N ◄", BLUE_ON_GREY);
  return e;
}

// Window position (x, y) of the main window on the screen.
inline int scol(int x) { return x + 1; }
inline int srow(int y) { return y + 1; }

// The table heading and the file line that the phases leave at rows 5, 6.
// The file line is cleared to the window's edge after it is written.
inline void put_table_head(Expected& e, const std::string& row6, uint8_t row6_attr) {
  e.put(scol(2), srow(5), file_line("SOURCE:", "DESTINATION:", "DECRIPTION:"), BLUE_ON_GREY);
  e.put(scol(2), srow(6), row6, row6_attr);
  e.fill(scol(2) + (int)pc::utf32_of(row6).size(), srow(6), scol(78), srow(6), U' ', row6_attr);
}

// The cells a text would take from (col, row), for a comparison with it.
inline std::string cells_for(const testpc::Screen& s, int col, int row, const std::string& text) {
  return s.cells(col, row, (int)pc::utf32_of(text).size());
}

// Byte comparisons without dumping binary files into the log.
inline void expect_bytes(const std::string& actual, const std::string& expected, const std::string& what) {
  EXPECT_TRUE(actual == expected) << what << ": " << actual.size() << " bytes, expected " << expected.size()
                                  << (actual.size() == expected.size() ? " (same size, other bytes)" : "");
}

// The progress bar: 19 segments of four blocks from window column 5 of row
// 21; the last one wraps to columns 1 and 2 of row 22.
inline void put_bar(Expected& e, uint8_t attr, int segments = 19) {
  for (int s = 0; s < segments; ++s)
    for (int k = 0; k < 4; ++k) {
      int x = 5 + 4 * s + k, y = 21;
      if (x > 78) {
        x -= 78;
        y = 22;
      }
      e.put(scol(x), srow(y), "█", attr);
    }
}

// ---- the trace ------------------------------------------------------------

// The tones, silences and waits of a run from event index `from` up to
// (not including) `to`, as "tone 50", "silence", "wait 90".
inline std::vector<std::string> sound_and_waits(const testpc::Run& run, size_t from, size_t to) {
  std::vector<std::string> out;
  for (size_t i = from; i < to && i < run.events.size(); ++i) {
    const testpc::Event& e = run.events[i];
    if (e.ev == "tone") out.push_back("tone " + std::to_string(e.num("hz")));
    else if (e.ev == "silence") out.push_back("silence");
    else if (e.ev == "wait") out.push_back("wait " + std::to_string(e.num("ms")));
  }
  return out;
}

// Index of the n-th (0-based) event of a kind, or the number of events.
inline size_t index_of(const testpc::Run& run, const std::string& ev, int n = 0) {
  for (size_t i = 0; i < run.events.size(); ++i)
    if (run.events[i].ev == ev && n-- == 0) return i;
  return run.events.size();
}

// The arguments (after argv[0]) of a start, spawn or exec event.
inline std::vector<std::string> args_of(const testpc::Event& e) {
  return e.strings("args");
}

// A sequence repeated n times.
inline std::vector<std::string> repeat(const std::vector<std::string>& part, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace installer_test
