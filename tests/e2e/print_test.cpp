// twindel end to end: the two menus and their keys, the printer check with
// every kind of status, and the byte stream the printer receives (margin,
// page breaks, Other type, bell and form feed, stopping by a key), with
// file, pipe and no output ports.
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/video/cp437.h"
#include "platform/machine/machine.h"
#include "tests/support/dospc_run.h"

namespace {

const auto& slurp = testpc::read_host_file;

using testpc::Machine;

using testpc::Screen;

// Port menu, then type menu, each key pressed once the menu is drawn.
const std::string kLpt1Epson = "{wait}1{wait}{Enter}{wait}e{wait}{Enter}";
// Machine time when the first byte goes out: the check's two animations
// take 12 x 400 ms.
constexpr long long kPrintStart = 4800;
const std::string kMargin(5, '\n');
const std::string kEnd = "\a\f";

// The screen the text viewer left behind: the boxes are drawn over it.
constexpr unsigned char kFillChar = 0xB0;  // ░
constexpr uint8_t kFillAttr = 0x1F;

bool host_exists(const std::string& path) { return std::filesystem::exists(path); }

void fill_screen(Machine& m) {
  std::string err;
  ASSERT_TRUE(pc::machine_create(m.dir(), err)) << err;
  pc::MachineState* st = pc::machine_map_state(m.dir(), err);
  ASSERT_NE(st, nullptr) << err;
  for (int i = 0; i < pc::SCREEN_ROWS * pc::SCREEN_COLS; ++i) {
    st->video[i * 2] = kFillChar;
    st->video[i * 2 + 1] = kFillAttr;
  }
  st->cursor_col = st->cursor_row = 0;
  pc::machine_unmap_state(st);
}

std::string fill_row(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += pc::cp437_to_utf8(kFillChar);
  return s;
}

// What the printer got according to the trace, as bytes.
std::string traced_bytes(const testpc::Run& r, int port = 0) {
  std::string all;
  for (const auto& e : r.of("printer")) {
    if (e.num("port") != port) continue;
    std::string bytes;
    EXPECT_TRUE(pc::utf8_to_cp437(e.str("bytes"), bytes)) << e.json;
    all += bytes;
  }
  return all;
}

// Text at a position of the screen (ASCII texts: one cell a byte).
std::string at(const Screen& s, int col, int row, const std::string& text) {
  return s.cells(col, row, int(text.size()));
}

// The green box rows: port menu window (20,9)-(60,19); type menu and print
// job window (20,10)-(60,18), whose row y is screen row 9 + y.
constexpr int kLeft = 20;

// A file of `lines` lines of three letters each, every one ending in CR LF.
std::string letter_lines(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) {
    s += char('a' + i % 26);
    s += char('A' + i % 26);
    s += char('0' + i % 10);
    s += "\r\n";
  }
  return s;
}

// ---- Start ----------------------------------------------------------------

struct StartCase {
  std::vector<std::string> args;
  std::string stderr_text;
};

TEST(Twindel, StartWithoutAFileToPrintDrawsNothing) {
  const StartCase cases[] = {
      {{}, ""},
      {{"NOFILE.TXT"}, "NOFILE.TXT: No such file or directory\n"},
      {{"C:\\NODIR\\X.TXT", "more"}, "C:\\NODIR\\X.TXT: Path not found\n"},
  };
  for (const auto& c : cases) {
    Machine m;
    fill_screen(m);
    testpc::Run r = m.run("twindel", "", c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stderr_text, c.stderr_text);
    EXPECT_TRUE(r.of("key_wait").empty());
    EXPECT_TRUE(r.of("printer_init").empty());
    // The report goes out at the cursor; no box is drawn anywhere.
    std::string first = c.stderr_text.substr(0, c.stderr_text.find('\n'));
    EXPECT_EQ(at(r.screen, 1, 1, first), first);
    for (int row = 3; row <= 25; ++row) EXPECT_EQ(r.screen.row(row), fill_row(80)) << row;
    EXPECT_EQ(r.screen.attr_at(40, 12), kFillAttr);
  }
}

// ---- Menus ----------------------------------------------------------------

TEST(Twindel, PortTwoAndOtherTypeThroughBothMenus) {
  Machine m;
  fill_screen(m);
  m.write_file("C:\\DOC.TXT", "x");
  m.set("lpt2.status=0");  // the panel stays on the screen to be read
  testpc::Run r = m.run("twindel", "{wait}2{wait}{Enter}{wait}o{wait}{Enter}{wait}q", {"DOC.TXT"});
  EXPECT_EQ(r.status, 0);
  auto w = r.key_wait_screens();
  ASSERT_EQ(w.size(), 5u);

  // Port menu: the box, its shadow one cell right and down, yellow digits.
  const Screen& port = w[0];
  EXPECT_EQ(at(port, kLeft, 10, " Select a Parallel Port (press 1,2,or 3)"), " Select a Parallel Port (press 1,2,or 3)");
  EXPECT_EQ(at(port, 21, 11, "[ ] LPT1"), "[ ] LPT1");
  EXPECT_EQ(at(port, 21, 13, "[ ] LPT2"), "[ ] LPT2");
  EXPECT_EQ(at(port, 21, 15, "[ ] LPT3"), "[ ] LPT3");
  EXPECT_EQ(at(port, 21, 17, "Esc to Cancel"), "Esc to Cancel");
  for (int row : {11, 13, 15}) {
    EXPECT_EQ(port.attr_at(28, row), 0x2E) << row;  // the digit
    EXPECT_EQ(port.attr_at(27, row), 0x20) << row;
  }
  EXPECT_EQ(port.attr_at(20, 9), 0x20);
  EXPECT_EQ(port.attr_at(60, 19), 0x20);
  for (int row = 10; row <= 20; ++row) {
    EXPECT_EQ(port.cells(61, row, 1), " ") << row;
    EXPECT_EQ(port.attr_at(61, row), 0x0F) << row;  // black edge, the start's foreground kept
  }
  EXPECT_EQ(port.cells(21, 20, 41), std::string(41, ' '));
  EXPECT_EQ(port.cells(61, 9, 20), fill_row(20));   // nothing above the shadow
  EXPECT_EQ(port.cells(1, 20, 20), fill_row(20));   // nor left of it
  EXPECT_EQ(port.cells(62, 10, 19), fill_row(19));

  // "2": the mark between its brackets and the accept line, in yellow.
  const Screen& chosen = w[1];
  EXPECT_EQ(chosen.cells(22, 13, 1), "X");
  EXPECT_EQ(chosen.attr_at(22, 13), 0x2E);
  EXPECT_EQ(at(chosen, 21, 17, "Hit ENTER to Accept Port#:2"), "Hit ENTER to Accept Port#:2");
  EXPECT_EQ(chosen.attr_at(21, 17), 0x2E);

  // Type menu inside the port box: its top and bottom rows stay green.
  const Screen& type = w[2];
  EXPECT_EQ(type.cells(20, 9, 41), std::string(41, ' '));
  EXPECT_EQ(type.cells(20, 19, 41), std::string(41, ' '));
  EXPECT_EQ(type.attr_at(30, 19), 0x20);
  EXPECT_EQ(at(type, kLeft, 10, " Select a Printer Type"), " Select a Printer Type");
  EXPECT_EQ(at(type, 21, 12, "[ ] EPSON,IBM,or their Emulation"), "[ ] EPSON,IBM,or their Emulation");
  EXPECT_EQ(at(type, 21, 14, "[ ] Other (print text only)"), "[ ] Other (print text only)");
  EXPECT_EQ(type.attr_at(25, 12), 0x2E);
  EXPECT_EQ(type.attr_at(25, 14), 0x2E);
  EXPECT_EQ(type.attr_at(26, 14), 0x20);
  EXPECT_EQ(type.attr_at(61, 15), 0x0F);  // the shadow stays

  const Screen& other = w[3];
  EXPECT_EQ(other.cells(22, 14, 1), "X");
  EXPECT_EQ(other.attr_at(22, 14), 0x2E);
  EXPECT_EQ(at(other, 21, 18, "Hit ENTER to Confirm selection"), "Hit ENTER to Confirm selection");

  const Screen& panel = w[4];
  EXPECT_EQ(at(panel, kLeft, 10, " Selected Other type printer at LPT2"), " Selected Other type printer at LPT2");
  EXPECT_EQ(panel.attr_at(21, 10), 0x20);
  EXPECT_EQ(at(panel, 21, 12, "Cannot print at target"), "Cannot print at target");
  EXPECT_EQ(panel.cells(43, 12, 18), std::string(18, ' '));  // the arrow is gone
  EXPECT_EQ(at(panel, 21, 13, "Reason: Improper port configuration!"), "Reason: Improper port configuration!");
  EXPECT_EQ(at(panel, 21, 15, "Print Cancelled"), "Print Cancelled");
  ASSERT_EQ(r.of("printer_status").size(), 1u);
  EXPECT_EQ(r.of("printer_status")[0].num("port"), 1);
}

TEST(Twindel, EscAfterAPortForgetsItAndASecondEscEnds) {
  Machine m;
  m.write_file("C:\\DOC.TXT", "x");
  testpc::Run r = m.run("twindel", "{wait}1{wait}{Esc}{wait}{Esc}", {"DOC.TXT"});
  EXPECT_EQ(r.status, 0);
  auto w = r.key_wait_screens();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[1].cells(22, 11, 1), "X");
  EXPECT_EQ(w[2].cells(22, 11, 1), " ");
  EXPECT_EQ(w[2].cells(21, 17, 27), "Esc to Cancel" + std::string(14, ' '));
  EXPECT_TRUE(r.of("printer_init").empty());
  EXPECT_FALSE(host_exists(m.dir() + "/lpt1.prn"));
}

// Keys that do not belong to a menu draw it again; the type menu has no
// way out and forgets a type that was not confirmed.
TEST(Twindel, OtherKeysRedrawTheMenus) {
  Machine m;
  m.write_file("C:\\DOC.TXT", "\xC8");
  testpc::Run r = m.run("twindel", "{wait}7{wait}1{wait}x{wait}1{wait}{Enter}{wait}o{wait}{Esc}{wait}{Esc}{wait}E{wait}{Enter}",
                {"DOC.TXT"});
  EXPECT_EQ(r.status, 0);
  auto w = r.key_wait_screens();
  ASSERT_EQ(w.size(), 10u);
  EXPECT_EQ(w[1].row(11), w[0].row(11));  // "7": nothing marked
  EXPECT_EQ(w[3].cells(22, 11, 1), " ");  // "x" after "1": the choice is gone
  EXPECT_EQ(w[6].cells(22, 14, 1), "X");  // "o"
  EXPECT_EQ(w[7].cells(22, 14, 1), " ");  // Esc: drawn again, nothing chosen
  EXPECT_EQ(w[7].cells(21, 18, 30), std::string(30, ' '));
  EXPECT_EQ(w[8].row(14), w[7].row(14));  // a second Esc: still the type menu
  EXPECT_EQ(w[9].cells(22, 12, 1), "X");  // capital E counts as e
  EXPECT_EQ(slurp(m.dir() + "/lpt1.prn"), kMargin + "\xC8" + kEnd);  // EPSON/IBM: 200 unchanged
}

TEST(Twindel, KeysTypedBeforeAMenuIsDrawnAreDiscarded) {
  Machine m;
  m.write_file("C:\\DOC.TXT", "ok");
  // "3" waits before the port menu, the first Enter arrives with "1".
  testpc::Run r = m.run("twindel", "3{wait}1{Enter}{wait}{Enter}{wait}e{Enter}{wait}{Enter}", {"DOC.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.key_wait_screens().size(), 4u);
  EXPECT_EQ(slurp(m.dir() + "/lpt1.prn"), kMargin + "ok" + kEnd);
  EXPECT_FALSE(host_exists(m.dir() + "/lpt3.prn"));
}

// ---- Printer check --------------------------------------------------------

struct StatusCase {
  const char* status;
  const char* reason;  // nullptr: the printer is used
};

TEST(Twindel, PrinterStatusDecidesAndNamesTheFirstReason) {
  const StatusCase cases[] = {
      {"0x90", nullptr},  // selected, not busy
      {"0x50", nullptr},  // selected, acknowledge
      {"0x10", nullptr},
      {"0xD0", nullptr},
      {"0x00", "Improper port configuration!"},
      {"0xC0", "Improper port configuration!"},
      {"0x18", "I/O error. Check power,cable."},
      {"0x11", "Device Time Out"},
      {"0x19", "Device Time Out"},
      {"0x21", "Paper out in printer"},  // paper out comes first
      {"0x30", "Paper out in printer"},
      {"0x39", "Paper out in printer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Machine m;
    m.write_file("C:\\DOC.TXT", "hi");
    m.set(std::string("lpt1.status=") + c.status);
    // When printing cannot start, "q" is typed ahead of the panel's key
    // wait and is taken there.
    testpc::Run r = m.run("twindel", kLpt1Epson + (c.reason ? "q" : ""), {"DOC.TXT"});
    EXPECT_EQ(r.status, 0);

    // Initialise, the two animations, then one status read.
    std::vector<std::string> seq;
    for (const auto& e : r.events)
      if (e.ev == "printer_init" || e.ev == "printer_status" || e.ev == "wait" || e.ev == "tone" ||
          e.ev == "silence")
        seq.push_back(e.ev + (e.ev == "wait" ? ":" + std::to_string(e.num("ms")) : "") +
                      (e.ev == "tone" ? ":" + std::to_string(e.num("hz")) : ""));
    std::vector<std::string> want = {"printer_init"};
    for (int i = 0; i < 12; ++i) want.push_back("wait:400");
    want.push_back("printer_status");
    if (c.reason) {
      want.insert(want.end(), {"tone:200", "wait:500", "silence"});
      EXPECT_EQ(at(r.screen, kLeft, 10, " Selected EPSON/IBM type at LPT1"), " Selected EPSON/IBM type at LPT1");
      EXPECT_EQ(at(r.screen, kLeft, 10, " Selected EPSON/IBM type at LPT1"), " Selected EPSON/IBM type at LPT1");
      EXPECT_EQ(at(r.screen, 21, 12, "Cannot print at target"), "Cannot print at target");
      std::string reason = std::string("Reason: ") + c.reason;
      EXPECT_EQ(r.screen.cells(21, 13, 40), reason + std::string(40 - reason.size(), ' '));
      EXPECT_EQ(at(r.screen, 21, 15, "Print Cancelled"), "Print Cancelled");
      EXPECT_TRUE(r.of("printer").empty());
      ASSERT_FALSE(r.of("key").empty());
      EXPECT_EQ(r.of("key").back().num("code"), 'q');
      EXPECT_EQ(r.of("key_wait").size(), 4u);  // none for the panel: "q" was waiting
    } else {
      EXPECT_EQ(slurp(m.dir() + "/lpt1.prn"), kMargin + "hi" + kEnd);
      EXPECT_EQ(at(r.screen, kLeft, 10, " Now printing DOC.TXT"), " Now printing DOC.TXT");
      EXPECT_EQ(at(r.screen, kLeft, 11, " at LPT1"), " at LPT1");
    }
    EXPECT_EQ(seq, want);
  }
}

// ---- Print job ------------------------------------------------------------

TEST(Twindel, FiftySevenLinesGetMarginPageBreakBellAndFormFeed) {
  Machine m;
  std::string file = letter_lines(57);
  m.write_file("C:\\LONG.TXT", file);
  testpc::Run r = m.run("twindel", kLpt1Epson, {"LONG.TXT"});
  EXPECT_EQ(r.status, 0);
  std::string first56 = file.substr(0, 56 * 5);
  std::string line57 = file.substr(56 * 5);
  std::string want = kMargin + first56 + line57.substr(0, 1) + std::string(10, '\n') + line57.substr(1) + kEnd;
  EXPECT_EQ(slurp(m.dir() + "/lpt1.prn"), want);
  EXPECT_EQ(traced_bytes(r), want);
  EXPECT_EQ(r.of("printer").size(), 1u) << "one run of bytes, one event";
  EXPECT_EQ(r.of("printer")[0].t, kPrintStart);
  EXPECT_EQ(r.screen.cells(21, 16, 40), "100 % Complete" + std::string(26, ' '));
  EXPECT_EQ(r.screen.cells(21, 17, 40), std::string(40, ' '));  // "Esc to Cancel" is gone
}

TEST(Twindel, TwoPagesBreakAfterEachFiftySixLineFeeds) {
  Machine m;
  std::string file = letter_lines(113);
  m.write_file("C:\\LONG.TXT", file);
  testpc::Run r = m.run("twindel", kLpt1Epson, {"LONG.TXT"});
  std::string breakf(10, '\n');
  std::string want = kMargin + file.substr(0, 281) + breakf + file.substr(281, 280) + breakf + file.substr(561) + kEnd;
  EXPECT_EQ(slurp(m.dir() + "/lpt1.prn"), want);
}

// With 1 ms a byte, a key at a given time stops printing after a known byte.
struct StopCase {
  std::string keys;
  std::string printed;  // of "abc"
  const char* percent;
};

TEST(Twindel, ThreeBytesShowAThirdTwoThirdsAndAll) {
  const std::string at1 = "{at " + std::to_string(kPrintStart + 5 + 1) + "}x";
  const std::string at2 = "{at " + std::to_string(kPrintStart + 5 + 2) + "}x";
  const StopCase cases[] = {
      {kLpt1Epson + at1, kMargin + "a", "33 % Complete"},
      {kLpt1Epson + at2, kMargin + "ab", "66 % Complete"},
      {kLpt1Epson, kMargin + "abc" + kEnd, "100 % Complete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    Machine m;
    m.write_file("C:\\ABC.TXT", "abc");
    m.set("lpt1.byte_ms=1");
    testpc::Run r = m.run("twindel", c.keys, {"ABC.TXT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(m.dir() + "/lpt1.prn"), c.printed);
    EXPECT_EQ(r.screen.cells(21, 16, 16), c.percent + std::string(16 - std::strlen(c.percent), ' '));
  }
}

TEST(Twindel, EmptyFileGetsOnlyMarginBellAndFormFeed) {
  Machine m;
  m.write_file("C:\\EMPTY.TXT", "");
  testpc::Run r = m.run("twindel", kLpt1Epson, {"EMPTY.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(slurp(m.dir() + "/lpt1.prn"), kMargin + kEnd);
  EXPECT_EQ(at(r.screen, kLeft, 10, " Now printing EMPTY.TXT"), " Now printing EMPTY.TXT");
  EXPECT_EQ(r.screen.cells(21, 16, 40), std::string(40, ' '));
  EXPECT_EQ(r.screen.cells(21, 17, 40), std::string(40, ' '));
}

TEST(Twindel, OtherTypeSendsHighBytesAsBlanks) {
  struct Case {
    const char* type;
    std::string printed;
  };
  const std::string file = "A\x7F\x80\xC8\xFF" "z";
  const Case cases[] = {{"o", "A\x7F   z"}, {"O", "A\x7F   z"}, {"e", file}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Machine m;
    m.write_file("C:\\HIGH.TXT", file);
    testpc::Run r = m.run("twindel", std::string("{wait}1{wait}{Enter}{wait}") + c.type + "{wait}{Enter}", {"HIGH.TXT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(m.dir() + "/lpt1.prn"), kMargin + c.printed + kEnd);
    EXPECT_EQ(traced_bytes(r), kMargin + c.printed + kEnd);
  }
}

TEST(Twindel, AKeyWhilePrintingStopsAtOnce) {
  struct Case {
    const char* key;
    bool abort_line;
  };
  const Case cases[] = {{"{Esc}", true}, {"x", false}, {"{Enter}", false}};
  std::string file;
  for (int i = 0; i < 100; ++i) file += char('!' + i % 90);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Machine m;
    m.write_file("C:\\MID.TXT", file);
    m.set("lpt1.byte_ms=1");
    testpc::Run r = m.run("twindel", kLpt1Epson + "{at " + std::to_string(kPrintStart + 5 + 40) + "}" + c.key, {"MID.TXT"});
    EXPECT_EQ(r.status, 0);
    std::string want = kMargin + file.substr(0, 40);
    EXPECT_EQ(slurp(m.dir() + "/lpt1.prn"), want);
    EXPECT_EQ(traced_bytes(r), want);
    // Nothing reaches the printer after the key is read.
    size_t key_at = 0, last_printer = 0;
    for (size_t i = 0; i < r.events.size(); ++i) {
      if (r.events[i].ev == "key") key_at = i;
      if (r.events[i].ev == "printer") last_printer = i;
    }
    EXPECT_LT(last_printer, key_at);
    EXPECT_EQ(r.screen.cells(21, 16, 16), "40 % Complete   ");
    EXPECT_EQ(at(r.screen, 21, 17, "Esc to Cancel"), "Esc to Cancel");
    EXPECT_EQ(r.screen.cells(20, 18, 13), c.abort_line ? " Print Abort " : std::string(13, ' '));
  }
}

// ---- Outputs --------------------------------------------------------------

TEST(Twindel, PrintsThroughAPipeToACommand) {
  Machine m;
  std::string file = letter_lines(3);
  m.write_file("C:\\DOC.TXT", file);
  m.set("lpt1.output=pipe:cat > piped.prn");
  testpc::Run r = m.run("twindel", kLpt1Epson, {"DOC.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(slurp(m.dir() + "/piped.prn"), kMargin + file + kEnd);
  EXPECT_FALSE(host_exists(m.dir() + "/lpt1.prn"));
}

// A print queue that stops reading does not take the program down.
TEST(Twindel, APipeThatStopsReadingEndsThePrintQuietly) {
  Machine m;
  m.write_file("C:\\BIG.TXT", std::string(400000, 'p'));
  m.set("lpt1.output=pipe:head -c 8 > head.prn");
  testpc::Run r = m.run("twindel", kLpt1Epson, {"BIG.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.of("crash").empty());
  EXPECT_EQ(slurp(m.dir() + "/head.prn"), kMargin + "ppp");
  ASSERT_EQ(r.of("printer_fault").size(), 1u);
  EXPECT_EQ(r.screen.cells(21, 16, 16), "100 % Complete  ");  // it went on to the end
}

// sent x 100 overflows 32 bits from about 21 MB on; the line must not.
// A sparse file of 25,000,000 zero bytes, stopped after 22,000,000 bytes:
// 88 %, where 32-bit arithmetic would show -83. Run without a trace, which
// would hold every one of those bytes.
TEST(Twindel, PercentageOfAFileLargerThan21MegabytesDoesNotOverflow) {
  Machine m;
  m.write_file("C:\\HUGE.TXT", "");
  std::filesystem::resize_file(m.host_path("C:\\HUGE.TXT"), 25000000);
  std::string screen = m.dir() + "/huge-screen.txt";
  std::string keys = kLpt1Epson + "{at " + std::to_string(kPrintStart + 5 + 22000000) + "}{Esc}";
  std::string cmd = "'" + testpc::bin_dir() + "/dospc' --headless --machine '" + m.dir() + "' --keys '" + keys +
                    "' --set lpt1.output=none --set lpt1.byte_ms=1 --screen '" + screen + "' '" +
                    testpc::bin_dir() + "/twindel' HUGE.TXT";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::istringstream dump(slurp(screen));
  std::vector<std::string> rows;
  for (std::string line; rows.size() < 25 && std::getline(dump, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[15].substr(20, 16), "88 % Complete   ");
  EXPECT_EQ(rows[17].substr(19, 12), " Print Abort");
}

}  // namespace

// ---- Print jobs -------------------------------------------------------------

// The text viewer prints its file twice; the print module started for each
// print is one job, so a "jobs:" output holds one file per print.
namespace jobs {

const std::string kTwoPrints = "{wait}p" + kLpt1Epson + "{wait}p" + kLpt1Epson + "{wait}{Esc}";

void viewer_and_print_module(Machine& m, const std::string& text) {
  m.write_file("C:\\TRELMO4\\VUSPEK.EXE", slurp(testpc::bin_dir() + "/vuspek"));
  m.write_file("C:\\TRELMO4\\TWINDEL.EXE", slurp(testpc::bin_dir() + "/twindel"));
  m.write_file("C:\\TRELMO4\\NOTE.TXT", text);
  m.set("dos.cwd=C:\\TRELMO4");
}

TEST(ViewerPrintJobs, EachPrintFromTheViewerIsAFileOfItsOwn) {
  Machine m;
  std::string text = letter_lines(3);
  viewer_and_print_module(m, text);
  m.set("lpt1.output=jobs:printed");
  testpc::Run r = m.run("C:\\TRELMO4\\VUSPEK.EXE", kTwoPrints, {"C:\\TRELMO4\\NOTE.TXT"});
  ASSERT_EQ(r.status, 0) << r.launcher_stderr;
  EXPECT_EQ(slurp(m.dir() + "/printed/lpt1-0001.prn"), kMargin + text + kEnd);
  EXPECT_EQ(slurp(m.dir() + "/printed/lpt1-0002.prn"), kMargin + text + kEnd);
  EXPECT_FALSE(host_exists(m.dir() + "/printed/lpt1-0003.prn"));
  EXPECT_FALSE(host_exists(m.dir() + "/lpt1.prn"));
}

// The recipe of docs/printer.md: each job becomes a PDF of its own at the
// job's end, made by enscript and Ghostscript's ps2pdf.
TEST(ViewerPrintJobs, ARecipeTurnsEachJobIntoAPdf) {
  if (testpc::shell("command -v enscript && command -v ps2pdf && command -v gs").first != 0)
    GTEST_SKIP() << "enscript or Ghostscript is not installed";
  Machine m;
  viewer_and_print_module(m, "Dear reader,\r\nthe password is safe.\r\n");
  m.set("lpt1.output=pipe:tr -d '\\007' | iconv -f CP437 -t ISO-8859-1//TRANSLIT | enscript -q -B -X latin1 -o - "
        "| ps2pdf - \"$(mktemp --suffix=.pdf -p . print-XXXXXX)\"");
  testpc::Run r = m.run("C:\\TRELMO4\\VUSPEK.EXE", kTwoPrints, {"C:\\TRELMO4\\NOTE.TXT"});
  ASSERT_EQ(r.status, 0) << r.launcher_stderr;
  std::vector<std::string> pdfs;
  for (const auto& e : std::filesystem::directory_iterator(m.dir()))
    if (e.path().extension() == ".pdf") pdfs.push_back(e.path().string());
  ASSERT_EQ(pdfs.size(), 2u) << slurp(m.dir() + "/lpt1.log");
  for (const std::string& pdf : pdfs) {
    EXPECT_EQ(slurp(pdf).substr(0, 5), "%PDF-");
    auto [status, text] = testpc::shell("gs -q -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- '" + pdf + "'");
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find("the password is safe."), std::string::npos) << text;
  }
}

}  // namespace jobs
