// The suite's whole path on one virtual PC, headless: the distribution as
// the build assembles it, the installer run twice from C:\DIST, the restart,
// the boot with the first security controller recording a password, the
// logon screen, the password changer, the next boots; and a machine with
// version 3, whose password the installer carries over and whose tree the
// remover deletes.
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "platform/machine/machine_state.h"
#include "tests/support/dospc_run.h"

namespace {

const auto& slurp = testpc::read_host_file;
const auto& quote = testpc::shell_quote;

namespace fs = std::filesystem;

// The install file table's source names, in its order.
const char* const kSourceNames[19] = {
    "litt.chr",    "trip.chr",    "egavga.bgi",  "lumvex4.exe", "kivret4.exe", "bostar4.exe", "pextro.exe",
    "sovlan.exe",  "pref.ini",    "fembly.txt",  "trelmo4.doc", "trelmo4.hlp", "trelmo.run",  "gremp4.exe",
    "nulvar.exe",  "vuspek.exe",  "twindel.exe", "readme.txt",  "kwevon.bat"};

// Each program of the distribution and the binary it is a copy of.
const std::pair<const char*, const char*> kPrograms[] = {
    {"lumvex4.exe", "lumvex4"}, {"kivret4.exe", "kivret4"}, {"bostar4.exe", "bostar4"},
    {"pextro.exe", "pextro"},   {"sovlan.exe", "sovlan"},   {"nulvar.exe", "nulvar"},
    {"vuspek.exe", "vuspek"},   {"twindel.exe", "twindel"}, {"zumpel.exe", "zumpel"},
    {"install.exe", "installer"}};

const char* const kOrdinaryConfig =
    "DEVICE=C:\\DOS\\HIMEM.SYS\r\nDOS=HIGH\r\nFILES=30\r\nBUFFERS=20\r\n";

std::string dist_dir() { return testpc::bin_dir() + "/../dist"; }

// The distribution files that the build has not made (yet).
std::string missing_from_distribution() {
  std::string missing;
  for (const char* name : kSourceNames)
    if (!fs::exists(dist_dir() + "/" + name)) missing += std::string(" ") + name;
  for (const char* name : {"install.exe", "zumpel.exe", "trelmo4.pcx"})
    if (!fs::exists(dist_dir() + "/" + name)) missing += std::string(" ") + name;
  return missing;
}

// The build makes the distribution as part of every build, so a missing
// file is a fault of the build, not a reason to skip.
#define ASSERT_COMPLETE_DISTRIBUTION() \
  ASSERT_EQ(missing_from_distribution(), "") << "missing from build/dist"

// A machine with the distribution in C:\DIST, the current directory there,
// and an ordinary start-up file.
void prepare(testpc::Machine& m) {
  for (const auto& e : fs::directory_iterator(dist_dir()))
    m.write_file("C:\\DIST\\" + e.path().filename().string(), slurp(e.path().string()));
  m.write_file("C:\\CONFIG.SYS", kOrdinaryConfig);
  m.set("dos.cwd=C:\\DIST");
}

// What `dospc boot` leaves: the status, the trace, the screen rows at the end.
struct Boot {
  int status = -1;
  testpc::Run run;                // status and events, for of() and key_wait_screens()
  std::vector<std::string> rows;  // the final screen, 25 rows of UTF-8
};


// The test helper runs programs; the boot is a subcommand, run here the
// same way: headless, with a key script, a trace and a screen dump.
Boot boot(testpc::Machine& m, const std::string& keys, const std::vector<std::string>& sets = {}) {
  static int n = 0;
  std::string trace = m.dir() + "/boot-" + std::to_string(++n) + ".jsonl";
  std::string screen = m.dir() + "/boot-" + std::to_string(n) + ".txt";
  std::string cmd = quote(testpc::bin_dir() + "/dospc") + " --headless --machine " + quote(m.dir()) +
                    " --keys " + quote(keys) + " --trace " + quote(trace) + " --screen " + quote(screen);
  for (const auto& s : sets) cmd += " --set " + quote(s);
  cmd += " boot </dev/null 2>&1";
  Boot b;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return b;
  std::string out;
  char buf[4096];
  for (size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, got);
  int status = pclose(p);
  b.status = b.run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  EXPECT_EQ(out, "") << "dospc boot wrote to the host";

  std::istringstream lines(slurp(trace));
  for (std::string line; std::getline(lines, line);) {
    testpc::Event e;
    if (!testpc::event_of_line(line, e)) {
      ADD_FAILURE() << "trace line is not JSON: " << line;
      continue;
    }
    b.run.events.push_back(e);
  }
  std::istringstream dump(slurp(screen));
  for (std::string row; b.rows.size() < 25 && std::getline(dump, row);) b.rows.push_back(row);
  return b;
}

// The names of the programs that started, in order.
std::vector<std::string> started(const testpc::Run& run) {
  std::vector<std::string> out;
  for (const auto& e : run.of("start")) out.push_back(e.str("program"));
  return out;
}

bool any_screen_shows(const testpc::Run& run, const std::string& text) {
  for (const auto& s : run.key_wait_screens())
    for (int r = 1; r <= 25; ++r)
      if (s.row(r).find(text) != std::string::npos) return true;
  return false;
}

// The graphics modes the program named `program` set, in order (14: the
// 640x200 16-colour mode, 3: back to text).
std::vector<long long> modes_of(const testpc::Run& run, const std::string& program) {
  std::vector<long long> out;
  std::string current;
  for (const auto& e : run.events) {
    if (e.ev == "start") current = e.str("program");
    if (e.ev == "gfx_mode" && current == program) out.push_back(e.num("mode"));
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// C:\CONFIG.SYS whatever the case of its host name (each program that
// rewrites it names it in its own case).
std::string config_sys(const testpc::Machine& m) {
  for (const auto& e : fs::directory_iterator(m.host_path("C:\\"))) {
    std::string name = e.path().filename().string();
    for (char& c : name) c = char(std::toupper((unsigned char)c));
    if (name == "CONFIG.SYS") return slurp(e.path().string());
  }
  ADD_FAILURE() << "no CONFIG.SYS";
  return "";
}

// A pixel of graphics page 0 as the machine holds it after a run.
int page0_pixel(const testpc::Machine& m, int x, int y) {
  std::string state = slurp(m.dir() + "/machine.state");
  if (state.size() != sizeof(pc::MachineState)) return -1;
  const auto* st = reinterpret_cast<const pc::MachineState*>(state.data());
  return st->gfx_pages[0][y * pc::GFX_WIDTH + x];
}

// A controller file holding `password`, as mkcontroller makes it with the
// shared record scrambler.
std::string controller_with(const testpc::Machine& m, const std::string& password) {
  std::string host = m.dir() + "/controller-" + password;
  if (std::system((quote(testpc::bin_dir() + "/mkcontroller") + " " + quote(host) + " " + quote(password)).c_str()) != 0)
    return "";
  return slurp(host);
}

std::string record_of(const std::string& controller) {
  return controller.size() < 6 ? controller : controller.substr(controller.size() - 6);
}

// ---- the distribution ------------------------------------------------------

TEST(Distribution, HoldsTheNineteenFilesAndEveryProgramIsTheOneBuilt) {
  ASSERT_COMPLETE_DISTRIBUTION();
  for (const auto& [dos_name, binary] : kPrograms) {
    SCOPED_TRACE(dos_name);
    std::string copy = slurp(dist_dir() + "/" + dos_name);
    EXPECT_FALSE(copy.empty());
    EXPECT_TRUE(copy == slurp(testpc::bin_dir() + "/" + binary)) << dos_name << " differs from bin/" << binary;
  }
  EXPECT_EQ(fs::file_size(dist_dir() + "/gremp4.exe"), 9999u);
  for (const char* name : {"egavga.bgi", "trip.chr", "litt.chr"})
    EXPECT_TRUE(slurp(dist_dir() + "/" + name) == slurp(testpc::bin_dir() + "/" + name)) << name;
  EXPECT_FALSE(fs::exists(dist_dir() + "/VIEW.ID")) << "the manual would never be offered";

  std::string pcx = slurp(dist_dir() + "/trelmo4.pcx");
  ASSERT_GT(pcx.size(), 128u);
  EXPECT_EQ(pcx.substr(0, 4), std::string("\x0A\x05\x01\x01", 4));  // PCX 5, run-length, 1 bit a plane
  EXPECT_EQ(pcx[65], 4);                                             // four planes: 16 colours
}

TEST(Distribution, DocumentsAreDosTextOfEightyColumns) {
  ASSERT_COMPLETE_DISTRIBUTION();
  for (const char* name : {"trelmo4.doc", "readme.txt", "fembly.txt", "trelmo4.hlp", "kwevon.bat", "trelmo.run",
                           "pref.ini"}) {
    SCOPED_TRACE(name);
    std::string text = slurp(dist_dir() + "/" + name);
    ASSERT_FALSE(text.empty());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a line end without CR at byte " << i;
      }
    }
    for (const auto& line : lines_of(text)) EXPECT_LE(line.size(), 80u) << line;
  }
  std::string manual = slurp(dist_dir() + "/trelmo4.doc");
  for (const char* topic : {"INSTALL", "KIVRET4", "PEXTRO", "Press P to print"})
    EXPECT_NE(manual.find(topic), std::string::npos) << topic;

  // The logon screen takes the rest of the keyword's line as its value.
  std::string welcome, limit;
  for (const auto& line : lines_of(slurp(dist_dir() + "/pref.ini"))) {
    if (line.rfind("[ONSUCCESS] ", 0) == 0) welcome = line.substr(12);
    if (line.rfind("[LOGLIMIT] ", 0) == 0) limit = line.substr(11);
  }
  EXPECT_FALSE(welcome.empty());
  EXPECT_GT(std::atol(limit.c_str()), 0);
  EXPECT_NE(slurp(dist_dir() + "/kwevon.bat").find("ECHO TRELMO version 4.1"), std::string::npos);
}

// ---- the text viewer ---------------------------------------------------------

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// How the viewer lays a file out on rows 2 to 24: text mode (CR dropped,
// Ctrl-Z ends the file), tabs to the next multiple of 8, control characters
// as blanks, a line longer than 80 columns continued on the next row.
TEST(Viewer, LaysTheFileOutInScreenRows) {
  ASSERT_COMPLETE_DISTRIBUTION();
  const std::string a78(78, 'a'), a80(80, 'a'), b80(80, 'b');
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> rows;  // from row 2, blanks at the end not counted
    int lines;
  } cases[] = {
      {"exactly 80 columns", a80 + "\r\nnext\r\n", {a80, "next"}, 2},
      {"81 columns", b80 + "b\r\n", {b80, "b"}, 2},
      {"tab at the start", "\tX\r\n", {"        X"}, 1},
      {"tab after five", "12345\tY\r\n", {"12345   Y"}, 1},
      {"tab at the row's end", a78 + "\tZ\r\n", {a78, "Z"}, 2},
      {"control character", std::string("A\x01" "B\r\n"), {"A B"}, 1},
      {"no last line end", "one\r\nend", {"one", "end"}, 2},
      {"end-of-file mark", "x\r\n\x1Ay\r\n", {"x", ""}, 1},
      {"empty file", "", {""}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testpc::Machine m;
    prepare(m);
    m.write_file("C:\\DIST\\T.TXT", c.file);
    testpc::Run run = m.run("C:\\DIST\\VUSPEK.EXE", "{wait}{Esc}", {"T.TXT"});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.key_wait_screens().size(), 1u);
    testpc::Screen screen = run.key_wait_screens()[0];
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(trim_right(screen.row(int(i) + 2)), c.rows[i]) << "row " << i + 2;
    std::string count = " of " + std::to_string(c.lines);
    EXPECT_EQ(trim_right(screen.row(1)).substr(trim_right(screen.row(1)).size() - count.size()), count) << screen.row(1);
  }
}

// ---- the typical path --------------------------------------------------------

TEST(SuitePath, InstallRestartRecordLogonChangeAndBootAgain) {
  ASSERT_COMPLETE_DISTRIBUTION();
  testpc::Machine m;
  prepare(m);

  // First run: the manual in the viewer, which takes the installer's place;
  // P prints it through the print module on LPT1 (EPSON/IBM).
  testpc::Run first = m.run("C:\\DIST\\INSTALL.EXE",
                            "{wait}x{wait}x{wait}{PgDn}{wait}p{wait}1{wait}{Enter}{wait}e{wait}{Enter}{wait}{Esc}");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(started(first), (std::vector<std::string>{"INSTALL.EXE", "vuspek.exe", "twindel.exe"}));
  std::string manual = slurp(dist_dir() + "/trelmo4.doc"), printed = slurp(m.dir() + "/lpt1.prn");
  std::string first_line = manual.substr(0, manual.find('\n') + 1);
  std::string last_line = manual.substr(manual.rfind('\n', manual.size() - 2) + 1);
  EXPECT_EQ(printed.substr(0, 5 + first_line.size()), "\n\n\n\n\n" + first_line);
  ASSERT_GT(printed.size(), last_line.size() + 2);
  EXPECT_EQ(printed.substr(printed.size() - last_line.size() - 2), last_line + "\a\f");
  ASSERT_EQ(first.of("exec").size(), 1u);
  EXPECT_EQ(first.of("exec")[0].str("program"), "vuspek.exe");
  EXPECT_TRUE(any_screen_shows(first, "VUSPEK  TRELMO4.DOC"));
  EXPECT_TRUE(any_screen_shows(first, "3. INSTALLING TRELMO 4.1"));  // after PgDn
  EXPECT_TRUE(m.exists("C:\\DIST\\VIEW.ID"));
  EXPECT_FALSE(m.exists("C:\\TRELMO4"));

  // Second run: no version 3; copies, CONFIG.SYS, the picture, the restart.
  testpc::Run second = m.run("C:\\DIST\\INSTALL.EXE", "{wait}x{wait}x{wait}x");
  EXPECT_EQ(second.status, pc::EXIT_RESTARTED);
  EXPECT_EQ(second.of("restart").size(), 1u);
  EXPECT_EQ(modes_of(second, "zumpel.exe"), (std::vector<long long>{14, 3}));
  // The picture as drawn: a band, the background, the padlock's body, its
  // keyhole, its shade and its shackle; together every bit of the colours.
  const struct { int x, y, colour; } picture[] = {
      {10, 0, 9}, {10, 2, 1}, {600, 100, 1}, {100, 130, 14}, {130, 130, 0}, {100, 163, 6}, {88, 92, 7}};
  for (const auto& p : picture) EXPECT_EQ(page0_pixel(m, p.x, p.y), p.colour) << p.x << "," << p.y;
  for (const char* name : kSourceNames)
    EXPECT_TRUE(m.read_file(std::string("C:\\TRELMO4\\") + name) == slurp(dist_dir() + "/" + name)) << name;
  EXPECT_EQ(config_sys(m),
            std::string("SWITCHES=/N/F\r\nINSTALL=C:\\TRELMO4\\BOSTAR4.EXE\r\n") + kOrdinaryConfig);

  // The boot: no password recorded, so the controller records one typed
  // twice, then the logon screen in graphics.
  Boot b1 = boot(m, "{wait}abc123{wait}abc123{wait}x");
  EXPECT_EQ(b1.status, 0);
  EXPECT_EQ(started(b1.run), (std::vector<std::string>{"BOSTAR4.EXE", "LUMVEX4.EXE"}));
  EXPECT_TRUE(any_screen_shows(b1.run, "No password is recorded yet."));
  EXPECT_TRUE(any_screen_shows(b1.run, "Type it again to confirm:"));
  EXPECT_EQ(modes_of(b1.run, "LUMVEX4.EXE"), (std::vector<long long>{14, 3}));
  EXPECT_EQ(b1.run.of("exit").back().num("code"), 0);
  // Recorded in the last six bytes, scrambled as the changer scrambles.
  std::string recorded = m.read_file("C:\\TRELMO4\\gremp4.exe");
  ASSERT_EQ(recorded.size(), 9999u);
  EXPECT_EQ(record_of(recorded), record_of(controller_with(m, "abc123")));
  EXPECT_EQ(recorded.substr(0, 9993), slurp(dist_dir() + "/gremp4.exe").substr(0, 9993));

  // The changer: the current password, the new one twice.
  m.set("dos.cwd=C:\\TRELMO4");
  testpc::Run change = m.run("C:\\TRELMO4\\KIVRET4.EXE", "{wait}abc123{wait}new456{wait}new456{wait}{Enter}");
  EXPECT_EQ(change.status, 0);
  std::string changed = m.read_file("C:\\TRELMO4\\gremp4.exe");
  ASSERT_EQ(changed.size(), 9999u);
  EXPECT_EQ(record_of(changed), record_of(controller_with(m, "new456")));
  EXPECT_EQ(changed.substr(0, 9993), recorded.substr(0, 9993));

  // The next boot, on a display without graphics: the old password is
  // refused, the new one opens the machine and the logon screen is text.
  Boot b2 = boot(m, "{wait}abc123{wait}new456{wait}x", {"display.adapter=cga"});
  EXPECT_EQ(b2.status, 0);
  EXPECT_EQ(started(b2.run), (std::vector<std::string>{"BOSTAR4.EXE", "LUMVEX4.EXE"}));
  EXPECT_TRUE(any_screen_shows(b2.run, "Wrong password. Try again."));
  EXPECT_TRUE(any_screen_shows(b2.run, "Welcome! Access granted by TRELMO 4.1."));
  EXPECT_TRUE(modes_of(b2.run, "LUMVEX4.EXE").empty());

  // Without the right password the machine goes no further.
  Boot b3 = boot(m, "{wait}abc123{wait}zzzzzz");
  EXPECT_EQ(b3.status, pc::EXIT_STALLED);
  EXPECT_EQ(started(b3.run), (std::vector<std::string>{"BOSTAR4.EXE"}));

  // The temporary disable module lets exactly one boot pass unasked.
  testpc::Run disable = m.run("C:\\TRELMO4\\NULVAR.EXE", "{wait}new456{wait}x");
  EXPECT_EQ(disable.status, 0);
  Boot b4 = boot(m, "{wait}x");
  EXPECT_EQ(b4.status, 0);
  EXPECT_EQ(started(b4.run), (std::vector<std::string>{"BOSTAR4.EXE", "LUMVEX4.EXE"}));
  Boot b5 = boot(m, "");
  EXPECT_EQ(b5.status, pc::EXIT_STALLED);
  EXPECT_TRUE(any_screen_shows(b5.run, "Password:"));
}

TEST(SuitePath, BootRunsTheInstallLinesInOrderAndNamesMissingOnes) {
  ASSERT_COMPLETE_DISTRIBUTION();
  testpc::Machine m;
  prepare(m);
  m.write_file("C:\\CONFIG.SYS",
               "FILES=30\r\nREM INSTALL=C:\\DIST\\ZUMPEL.EXE\r\ninstall = C:\\DIST\\VUSPEK.EXE C:\\DIST\\README.TXT\r\n"
               "INSTALLHIGH=C:\\DIST\\ZUMPEL.EXE C:\\DIST\\TRELMO4.PCX\r\nINSTALL=C:\\DOS\\SHARE.EXE\r\n");
  Boot b = boot(m, "{wait}{Esc}{wait}x", {"display.adapter=none"});
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(started(b.run), (std::vector<std::string>{"VUSPEK.EXE", "ZUMPEL.EXE"}));
  EXPECT_NE(b.run.of("start")[0].json.find("C:\\\\DIST\\\\README.TXT"), std::string::npos);
  ASSERT_EQ(b.run.of("boot_missing").size(), 1u);
  EXPECT_EQ(b.run.of("boot_missing")[0].num("line"), 5);
  // DOS's complaint stays on the screen that the boot leaves.
  ASSERT_EQ(b.rows.size(), 25u);
  EXPECT_EQ(b.rows[0].rfind("Bad or missing C:\\DOS\\SHARE.EXE  ", 0), 0u) << b.rows[0];
  EXPECT_EQ(b.rows[1].rfind("Error in CONFIG.SYS line 5  ", 0), 0u) << b.rows[1];
  // Without SWITCHES=/F DOS waits two seconds for F5 or F8 after its message.
  bool paused = false;
  for (const auto& e : b.run.of("wait")) paused |= e.num("ms") == 2000;
  EXPECT_TRUE(paused);
}

// ---- version 3 ---------------------------------------------------------------

class VersionThree : public ::testing::Test {
 protected:
  testpc::Machine m;
  std::string old_controller;

  void SetUp() override {
    ASSERT_COMPLETE_DISTRIBUTION();
    prepare(m);
    old_controller = controller_with(m, "old123");
    ASSERT_EQ(old_controller.size(), 9999u);
    m.write_file("C:\\TRELMO3\\bostar3.exe", "version 3 controller");
    m.write_file("C:\\TRELMO3\\gremp3.exe", old_controller);
    m.write_file("C:\\TRELMO3\\TRELMO3.DOC", "manual");
    m.write_file("C:\\TRELMO3\\DATA\\USERS.DAT", "users");
    m.write_file("C:\\TRELMO3\\DATA\\LOG.DAT", "log");
    m.attrib("C:\\TRELMO3\\gremp3.exe", "+R");
    m.attrib("C:\\TRELMO3\\DATA\\USERS.DAT", "+R");
    m.write_file("C:\\CONFIG.SYS", std::string("INSTALL=C:\\trelmo3\\bostar3.exe\r\n") + kOrdinaryConfig);
  }
};

TEST_F(VersionThree, CarryOverKeepsTheOldPasswordAcrossTheInstall) {
  m.write_file("C:\\DIST\\VIEW.ID", "");  // the manual was read on an earlier run
  testpc::Run install = m.run("C:\\DIST\\INSTALL.EXE", "{wait}x{wait}Y{wait}x{wait}x{wait}x");
  EXPECT_EQ(install.status, pc::EXIT_RESTARTED);
  EXPECT_TRUE(any_screen_shows(install, "Trelmo Version 3 Detected."));
  EXPECT_TRUE(m.read_file("C:\\TRELMO4\\gremp4.exe") == old_controller);
  EXPECT_EQ(config_sys(m),
            std::string("SWITCHES=/N/F\r\nINSTALL=C:\\TRELMO4\\BOSTAR4.EXE\r\n") + kOrdinaryConfig);

  Boot b = boot(m, "{wait}old123{wait}x");
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(started(b.run), (std::vector<std::string>{"BOSTAR4.EXE", "LUMVEX4.EXE"}));
  EXPECT_FALSE(any_screen_shows(b.run, "Wrong password."));
  EXPECT_FALSE(any_screen_shows(b.run, "No password is recorded yet."));

  // The remover, run in C:\TRELMO4 afterwards, deletes the old tree and
  // leaves the new start line alone.
  m.set("dos.cwd=C:\\TRELMO4");
  testpc::Run remove = m.run("C:\\TRELMO4\\PEXTRO.EXE", "{Enter}{wait}x");
  EXPECT_EQ(remove.status, 0);
  EXPECT_FALSE(m.exists("C:\\TRELMO3"));
  EXPECT_NE(config_sys(m).find("INSTALL=C:\\TRELMO4\\BOSTAR4.EXE\r\n"), std::string::npos);
}

TEST_F(VersionThree, RemoverDeletesTheTreeAndItsStartLine) {
  testpc::Run remove = m.run("C:\\DIST\\PEXTRO.EXE", "{Enter}{wait}x");
  EXPECT_EQ(remove.status, 0);
  EXPECT_EQ(started(remove), (std::vector<std::string>{"PEXTRO.EXE", "sovlan.exe"}));
  EXPECT_FALSE(m.exists("C:\\TRELMO3"));
  EXPECT_EQ(config_sys(m), kOrdinaryConfig);
}

}  // namespace
