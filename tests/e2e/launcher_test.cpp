// dospc end to end: key scripts (parsing and delivery), settings errors,
// exit statuses, DOS-path programs, attrib and the screen dump, with the
// probe program as the DOS program that runs.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/devices/kbd_ring.h"
#include "platform/machine/machine.h"
#include "tests/support/dospc_run.h"

namespace {

using testpc::Machine;
using testpc::shell;
const auto& quote = testpc::shell_quote;
const auto& slurp = testpc::read_host_file;

// Splits on white space alone, with no quoting, so an argument that contains a space can't be
// written this way. An empty string gives no arguments.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}


std::string dospc() { return quote(testpc::bin_dir() + "/dospc"); }

// ---- Key script parsing: what lands in the machine ------------------------

struct Group {
  // A copy of one group of the machine's script with its keys held by value, so that it can be
  // compared after the machine state is unmapped. In the expected values at_ms is 0 for a group
  // released by a key wait.
  pc::ScriptGroupKind kind;
  uint64_t at_ms;
  std::vector<uint16_t> keys;
  bool operator==(const Group&) const = default;
};

// A key word has the scan code in its high byte and the character in its low byte: "a" is 0x1E61,
// scan 0x1E and character 0x61. Keys before the first marker belong in ahead, later ones in the
// group of the marker before them.
struct ParseCase {
  const char* script;
  std::vector<uint16_t> ahead;
  std::vector<Group> groups;
};

// Lets a failed comparison print the groups readably. std::hex stays set on the stream, so it is
// switched back to decimal after each key; otherwise at_ms of the next group would come out in
// hexadecimal.
std::ostream& operator<<(std::ostream& os, const Group& g) {
  os << "{kind " << g.kind << " at " << g.at_ms << ":";
  for (uint16_t k : g.keys) os << " " << std::hex << k << std::dec;
  return os << "}";
}

TEST(KeyScript, ParsesIntoBiosWordsAndGroups) {
  const ParseCase cases[] = {
      {"aZ5 ~", {0x1E61, 0x2C5A, 0x0635, 0x3920, 0x297E}, {}},
      {"{Esc}{ENTER}{tab}{Bs}{Del}{Ins}{Home}{End}{PgUp}{PgDn}{Up}{Down}{Left}{Right}",
       {0x011B, 0x1C0D, 0x0F09, 0x0E08, 0x5300, 0x5200, 0x4700, 0x4F00, 0x4900, 0x5100, 0x4800, 0x5000, 0x4B00,
        0x4D00},
       {}},
      {"{F1}{F2}{F3}{F4}{F5}{F6}{F7}{F8}{F9}{F10}{F11}{f12}",
       {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600},
       {}},
      // {#N}: scan 0, except the characters of named keys.
      {"{#65}{#13}{#27}{#0}{#255}{#8}{#9}{#3}", {0x0041, 0x1C0D, 0x011B, 0x0000, 0x00FF, 0x0E08, 0x0F09, 0x0003}, {}},
      // Non-ASCII characters by their code page 437 byte, Ctrl+C by its key.
      {"é░\x03", {0x0082, 0x00B0, 0x2E03}, {}},
      {"ab{wait}c{at 1500}de{WAIT}{F1}",
       {0x1E61, 0x3062},
       {{pc::GROUP_ON_WAIT, 0, {0x2E63}},
        {pc::GROUP_AT_TIME, 1500, {0x2064, 0x1265}},
        {pc::GROUP_ON_WAIT, 0, {0x3B00}}}},
      // Markers with nothing after them release nothing and are left out.
      {"{wait}{wait}x{At  250}", {}, {{pc::GROUP_ON_WAIT, 0, {0x2D78}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // A fresh machine for each case: the keys are deliberately left unread, and the check looks at
    // what the run left in the machine's state.
    Machine m;
    testpc::Run run = m.run("probe", c.script);  // the probe without commands reads no key
    ASSERT_EQ(run.status, 0) << run.launcher_stderr;

    std::string err;
    // The state outlives the run, so the test can map it afterwards and look at what the launcher
    // put there. A null result comes with the reason in err.
    pc::MachineState* st = pc::machine_map_state(m.dir(), err);
    ASSERT_NE(st, nullptr) << err;
    std::vector<uint16_t> ring;
    // Popping until the ring is empty gives the words in the order a program would read them, and
    // takes them out of the machine.
    for (uint16_t w; pc::kbd_ring_pop(st, &w);) ring.push_back(w);
    std::vector<Group> groups;
    // The keys of all groups lie in one array, and a group is the slice of count words from first.
    // In the case with three groups the slices have 1, 2 and 1 words.
    for (uint32_t g = 0; g < st->script_group_count; ++g) {
      const pc::ScriptGroup& sg = st->script_groups[g];
      groups.push_back({pc::ScriptGroupKind(sg.kind), sg.at_ms,
                        std::vector<uint16_t>(st->script_keys + sg.first, st->script_keys + sg.first + sg.count)});
    }
    // Holds for a script without any group too: the first case has only typed-ahead keys and still
    // counts as an active script.
    EXPECT_EQ(st->script_active, 1u);
    // From here on st may not be used. The comparisons come after it because ring and groups are
    // copies of their own.
    pc::machine_unmap_state(st);
    EXPECT_EQ(ring, c.ahead);
    EXPECT_EQ(groups, c.groups);
  }
}

// The cases cover an unknown name, a number above one byte, missing or non-numeric arguments and a
// missing closing brace. A marker reaches from its opening brace to the first closing one, hence
// "{a{Esc}" as a whole; without a closing brace it reaches to the end of the script.
TEST(KeyScript, MalformedMarkerIsALaunchErrorNamingIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"ab{Foo}", "{Foo}"},   {"{#256}", "{#256}"},   {"{#}", "{#}"},       {"{at}", "{at}"},
      {"{at x}", "{at x}"},   {"{at 5s}", "{at 5s}"}, {"x{Esc", "{Esc"},    {"{a{Esc}", "{a{Esc}"},
      {"{}", "{}"},
  };
  for (const auto& [script, named] : cases) {
    SCOPED_TRACE(script);
    Machine m;
    testpc::Run run = m.run("probe", script, {"keys", "1"});
    EXPECT_EQ(run.status, pc::EXIT_LAUNCH_ERROR);
    EXPECT_NE(run.launcher_stderr.find(named), std::string::npos) << run.launcher_stderr;
    // No start event means that the script was checked before the program ran, so the good keys
    // ahead of the marker had no effect either.
    EXPECT_TRUE(run.of("start").empty());
  }
}

TEST(KeyScript, MoreTypedAheadThanTheRingHoldsIsRefused) {
  Machine m;
  // Fifteen keys are the most the ring takes. The probe reads all of them, which leaves the ring
  // empty for the second run on the same machine, so that one is refused for its own sixteen keys
  // and not for leftovers.
  EXPECT_EQ(m.run("probe", "123456789012345", {"keys", "15"}).stdout_text,
            "[49][50][51][52][53][54][55][56][57][48][49][50][51][52][53]");
  testpc::Run run = m.run("probe", "1234567890123456", {"keys", "16"});
  EXPECT_EQ(run.status, pc::EXIT_LAUNCH_ERROR);
  EXPECT_NE(run.launcher_stderr.find("typed ahead"), std::string::npos) << run.launcher_stderr;
}

// ---- Key delivery -----------------------------------------------------------

struct DeliveryCase {
  // The probe's output is its own record: [n] is a key read, <1> or <0> whether a key was waiting,
  // @n the clock in milliseconds.
  const char* script;
  const char* commands;
  const char* output;
  size_t key_waits;  // how often the probe found the ring empty
};

TEST(KeyScript, DeliversAheadOnWaitAndAtTime) {
  // In the first {at 1000} case the probe's waits move the clock to 400 and then 1100, so the key
  // is there before the read and no key wait occurs. In the next the read itself comes at 0, waits
  // once, and moves the clock to 1000. In the last, b costs a wait that ends at 500, and c a
  // second one that takes no time.
  const DeliveryCase cases[] = {
      // Typed ahead: in the ring before the program starts; an extended key gives 0, then its scan.
      {"ab{F1}", "waiting keys 4", "<1>[97][98][0][59]", 0},
      // {wait}: only when the program waits for a key with an empty ring.
      {"a{wait}b", "keys 1 waiting keys 1", "[97]<0>[98]", 1},
      // {at N}: due once the clock reaches N; a key wait moves the virtual clock there.
      {"{at 1000}x", "waiting wait 400 waiting wait 700 waiting keys 1 now", "<0><0><1>[120]@1100", 0},
      {"{at 1000}x", "keys 1 now", "[120]@1000", 1},
      {"a{at 500}b{wait}c", "keys 3 now", "[97][98][99]@500", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " / " + c.commands);
    Machine m;
    testpc::Run run = m.run("probe", c.script, words(c.commands));
    EXPECT_EQ(run.status, 0) << run.launcher_stderr;
    EXPECT_EQ(run.stdout_text, c.output);
    EXPECT_EQ(run.of("key_wait").size(), c.key_waits);
  }
}

TEST(KeyScript, KeyWaitShowsTheScreenBeforeTheNextGroup) {
  Machine m;
  testpc::Run run = m.run("probe", "a{wait}b", {"keys", "1", "keys", "1"});
  ASSERT_EQ(run.status, 0) << run.launcher_stderr;
  auto screens = run.key_wait_screens();
  // One screen only: the first key was typed ahead, so just the second read had to wait.
  ASSERT_EQ(screens.size(), 1u);
  // The fifth cell is asked for as well: its blank shows that the second key had not yet been
  // delivered when this screen was taken.
  EXPECT_EQ(screens[0].cells(1, 1, 5), "[97] ");
  EXPECT_EQ(run.screen.cells(1, 1, 9), "[97][98] ");
  std::vector<long long> codes;
  for (const auto& e : run.of("key")) codes.push_back(e.num("code"));
  EXPECT_EQ(codes, (std::vector<long long>{97, 98}));
}

TEST(KeyScript, ReadWithNothingLeftEndsAsStalled) {
  // The probe asks for three keys and no script has that many. What it printed before the read
  // that failed must still be in its output.
  const std::pair<const char*, const char*> cases[] = {{"", ""}, {"a", "[97]"}, {"a{wait}b", "[97][98]"}};
  for (const auto& [script, output] : cases) {
    SCOPED_TRACE(script);
    Machine m;
    testpc::Run run = m.run("probe", script, {"keys", "3"});
    EXPECT_EQ(run.status, pc::EXIT_STALLED);
    EXPECT_EQ(run.stdout_text, output);
    ASSERT_FALSE(run.of("stalled").empty());
  }
}

// ---- Settings ---------------------------------------------------------------

TEST(Settings, BadSetIsALaunchErrorNamingTheKey) {
  // The three cases are an unknown key, a known key with a value it doesn't take, and a key
  // without "=" and value.
  const std::pair<const char*, const char*> cases[] = {
      {"nosuch.key=1", "nosuch.key"},
      {"clock.mode=sometimes", "clock.mode"},
      {"dos.version", "dos.version"},
  };
  for (const auto& [assignment, named] : cases) {
    SCOPED_TRACE(assignment);
    Machine m;
    m.set(assignment);
    testpc::Run run = m.run("probe");
    EXPECT_EQ(run.status, pc::EXIT_LAUNCH_ERROR);
    EXPECT_NE(run.launcher_stderr.find(named), std::string::npos) << run.launcher_stderr;
    EXPECT_TRUE(run.of("start").empty());
  }
}

TEST(Settings, MalformedMachineIniIsALaunchErrorNamingLineAndKey) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"[dos]\nversion = 6.22\nthis is no setting\n", {"machine.ini:3"}},
      {"; a comment\n[dos]\nflavour = 3\n", {"machine.ini:3", "dos.flavour"}},
      {"[clock]\nmode = sometimes\n", {"machine.ini:2", "clock.mode"}},
      {"[dos\n", {"machine.ini:1"}},
  };
  for (const auto& [ini, named] : cases) {
    SCOPED_TRACE(ini);
    Machine m;
    // The stream is a temporary that ends with this statement, so the file is written out and
    // closed before the launcher reads it. Opening it this way replaces whatever the file held.
    std::ofstream(m.dir() + "/machine.ini") << ini;
    testpc::Run run = m.run("probe");
    EXPECT_EQ(run.status, pc::EXIT_LAUNCH_ERROR);
    for (const auto& n : named) EXPECT_NE(run.launcher_stderr.find(n), std::string::npos) << run.launcher_stderr;
  }
}

TEST(Settings, SettingsSubcommandPrintsTheDefaultsForAMachineNotMadeYet) {
  Machine m;
  std::string dir = m.dir() + "/not-yet";
  auto [status, out] = shell(dospc() + " --machine " + quote(dir) + " settings");
  EXPECT_EQ(status, 0);
  // The whole output is compared. Its first line starts with a semicolon, which makes it a
  // comment, so the output can serve as a machine.ini as it stands.
  EXPECT_EQ(out, "; " + dir + "/machine.ini does not exist: the defaults\n" + pc::settings_default_ini());
  EXPECT_FALSE(std::filesystem::exists(dir)) << "settings made a machine";
}

// What is in force for that machine: its machine.ini, then --set.
TEST(Settings, SettingsSubcommandPrintsTheMachinesOwnSettings) {
  Machine m;
  std::ofstream(m.dir() + "/machine.ini") << "[display]\nadapter = CGA\n[dos]\nversion = 3.30\n";
  // The file and --set both give dos.version, 3.30 and 5.0, to show which one wins;
  // display.adapter comes from the file alone and lpt1.status from neither.
  auto [status, out] = shell(dospc() + " --machine " + quote(m.dir()) + " --set dos.version=5.0 settings");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.rfind("; read from " + m.dir() + "/machine.ini\n", 0), 0u) << out;
  pc::SettingMap read = pc::settings_defaults();
  std::string err;
  ASSERT_TRUE(pc::settings_parse_ini(out, "output", read, err)) << err;
  // The file says CGA in capitals; the value comes back in lower case.
  EXPECT_EQ(read["display.adapter"], "cga");
  EXPECT_EQ(read["dos.version"], "5.0");
  EXPECT_EQ(read["lpt1.status"], "0x90");
}

// docs/machine.md has a row for every key, with the default the machine uses.
TEST(Settings, MachineDocListsEveryKeyWithItsDefault) {
  // Three steps up from this source file: tests/e2e, tests, the root. Moving the file to another
  // depth means changing the count, and the source tree must be present where the test runs.
  std::string source_root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
  std::string doc = slurp(source_root + "/docs/machine.md");
  ASSERT_FALSE(doc.empty()) << source_root;
  for (const auto& s : pc::setting_catalogue()) {
    // An empty default has no text to put between backquotes, so the document writes (empty) for
    // it. A row looks like "| `lpt1.status` | `0x90` |", with the spacing exactly so.
    std::string def = *s.def ? "`" + std::string(s.def) + "`" : "(empty)";
    std::string row = "| `" + std::string(s.key) + "` | " + def + " |";
    EXPECT_NE(doc.find(row), std::string::npos) << "docs/machine.md lacks the row " << row;
  }
  // And the other way: every row of a key in the document is a key of the catalogue.
  std::istringstream lines(doc);
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    // The search starts at 3, just past the three characters of "| `", so it finds the closing
    // backquote and not the opening one.
    size_t end = line.find('`', 3);
    std::string key = end == std::string::npos ? "" : line.substr(3, end - 3);
    // Passes over tables about other things: a setting's key has a dot and no space. A row without
    // a closing backquote got an empty key above and drops out here as well.
    if (key.find('.') == std::string::npos || key.find(' ') != std::string::npos) continue;
    ++rows;
    bool known = false;
    for (const auto& s : pc::setting_catalogue()) known = known || key == s.key;
    EXPECT_TRUE(known) << "docs/machine.md has a row for " << key << ", which is no setting";
  }
  // Together with the two loops this rules out duplicates: each setting has a row and each row is
  // a setting, so equal counts leave one row apiece.
  EXPECT_EQ(size_t(rows), pc::setting_catalogue().size()) << "one row for each setting";
}

// ---- Programs and exit statuses -------------------------------------------

TEST(Launcher, ExitStatusIsTheProgramsOrTheSignals) {
  Machine m;
  testpc::Run run = m.run("probe", "", {"exit", "7"});
  EXPECT_EQ(run.status, 7);
  ASSERT_FALSE(run.events.empty());
  EXPECT_EQ(run.events.front().ev, "start");
  EXPECT_EQ(run.events.back().ev, "exit");
  EXPECT_EQ(run.events.back().num("code"), 7);

  testpc::Run crash = m.run("probe", "", {"crash"});
  // A program ended by a signal reports 128 plus the signal's number, as shells do: SIGABRT is 6
  // on Linux, which gives 134. The trace then closes with a crash event in place of the exit
  // event.
  EXPECT_EQ(crash.status, 128 + SIGABRT);
  ASSERT_FALSE(crash.events.empty());
  EXPECT_EQ(crash.events.back().ev, "crash");
  EXPECT_EQ(crash.events.back().num("signal"), SIGABRT);
}

TEST(Launcher, RunsAProgramByItsDosPath) {
  Machine m;
  m.write_file("C:\\TOOLS\\PROBE.EXE", slurp(testpc::bin_dir() + "/probe"));  // no execute permission
  testpc::Run run = m.run("c:\\tools\\probe.exe", "q", {"name", "keys", "1"});
  EXPECT_EQ(run.status, 0) << run.launcher_stderr;
  // The path is found in spite of its lower case, and the program sees its name as it was typed,
  // not as the file was created. 113 is the q.
  EXPECT_EQ(run.stdout_text, "(c:\\tools\\probe.exe)[113]");

  // As at the DOS prompt, a name without an extension finds the .COM or .EXE.
  testpc::Run bare = m.run("C:\\TOOLS\\PROBE", "q", {"keys", "1"});
  EXPECT_EQ(bare.status, 0) << bare.launcher_stderr;
  EXPECT_EQ(bare.stdout_text, "[113]");

  testpc::Run missing = m.run("C:\\TOOLS\\NONE.EXE");
  EXPECT_EQ(missing.status, pc::EXIT_LAUNCH_ERROR);
  EXPECT_NE(missing.launcher_stderr.find("C:\\TOOLS\\NONE.EXE"), std::string::npos) << missing.launcher_stderr;
}

TEST(Launcher, MissingHostProgramIsALaunchError) {
  Machine m;
  testpc::Run run = m.run("no-such-program");
  EXPECT_EQ(run.status, pc::EXIT_LAUNCH_ERROR);
  EXPECT_NE(run.launcher_stderr.find("no-such-program"), std::string::npos) << run.launcher_stderr;
}

TEST(Launcher, FaultInjectorSparesTheLaunchersOwnFileOperations) {
  Machine m;
  m.write_file("C:\\TOOLS\\PROBE.EXE", slurp(testpc::bin_dir() + "/probe"));
  // attrib is a fixture tool, not the program under test: it works whatever faults.* say.
  auto [status, out] = shell(dospc() + " --machine " + quote(m.dir()) +
                             " --set faults.op=any attrib +H 'C:\\TOOLS\\PROBE.EXE'");
  EXPECT_EQ(status, 0) << out;
  // The program's own first operation is the first that counts.
  m.set("faults.op=attrib");
  testpc::Run run = m.run("C:\\TOOLS\\PROBE.EXE", "", {"attr", "C:\\TOOLS\\PROBE.EXE", "attr", "C:\\TOOLS\\PROBE.EXE"});
  EXPECT_EQ(run.status, 0) << run.launcher_stderr;
  // Without faults.at the first matching operation fails, giving -1. The second succeeds with 34,
  // which is archive (32) plus hidden (2): the hidden bit proves that the attrib command above did
  // its work. Had the launcher's own operations been counted, the fault would have been used up
  // before the program's first call.
  EXPECT_EQ(run.stdout_text, "{-1}{34}");
}

// faults.action=kill: the program dies by SIGKILL just before the picked
// operation, as in a crash; the operations before it happened.
TEST(Launcher, FaultActionKillEndsTheProgramBeforeTheOperation) {
  Machine m;
  m.write_file("C:\\TOOLS\\PROBE.EXE", slurp(testpc::bin_dir() + "/probe"));
  m.set("faults.op=attrib");
  m.set("faults.at=2");
  m.set("faults.action=kill");
  testpc::Run run = m.run("C:\\TOOLS\\PROBE.EXE", "", {"attr", "C:\\TOOLS\\PROBE.EXE", "attr", "C:\\TOOLS\\PROBE.EXE"});
  EXPECT_EQ(run.status, 128 + SIGKILL);
  // Only the first query got to print: 32, the archive bit alone. The second was picked by
  // faults.at=2 and the program died before it could answer.
  EXPECT_EQ(run.stdout_text, "{32}");
  ASSERT_FALSE(run.events.empty());
  EXPECT_EQ(run.events.back().ev, "crash");
  EXPECT_EQ(run.events.back().num("signal"), SIGKILL);
  EXPECT_NE(run.launcher_stderr.find("killed by signal 9"), std::string::npos) << run.launcher_stderr;
  // The count includes the operation that was picked for the kill, though it was not carried out.
  EXPECT_EQ(m.file_operations(), 2);  // the counters stay in the machine after the run
}

TEST(Launcher, TraceStartsEmptyEveryRun) {
  Machine m;
  std::string trace = m.dir() + "/same.jsonl";
  std::string cmd = dospc() + " --headless --machine " + quote(m.dir()) + " --trace " + quote(trace) + " " +
                    quote(testpc::bin_dir() + "/probe");
  ASSERT_EQ(shell(cmd).first, 0);
  ASSERT_EQ(shell(cmd).first, 0);
  std::string text = slurp(trace);
  // The first and the last occurrence are at the same place, so the second run did not append its
  // start event to the trace of the first.
  EXPECT_EQ(text.find("\"start\""), text.rfind("\"start\"")) << text;
}

TEST(Launcher, StdoutRedirectGoesToAFreshHostFileAndStaysInTheTrace) {
  Machine m;
  std::string out = m.dir() + "/out.txt", trace = m.dir() + "/t.jsonl", screen = m.dir() + "/s.txt";
  std::string cmd = dospc() + " --headless --machine " + quote(m.dir()) + " --stdout " + quote(out) +
                    " --trace " + quote(trace) + " --screen " + quote(screen) + " " +
                    quote(testpc::bin_dir() + "/probe") + " keys 1";
  // The launcher's path is cut off the front of cmd and put back with --keys after it, so the two
  // runs differ in their key alone.
  ASSERT_EQ(shell(dospc() + " --keys x" + cmd.substr(dospc().size())).first, 0);
  ASSERT_EQ(shell(dospc() + " --keys y" + cmd.substr(dospc().size())).first, 0);
  // x is 120 and y is 121. Only the second run's output is there, so the file was emptied, not
  // appended to.
  EXPECT_EQ(slurp(out), "[121]");
  EXPECT_NE(slurp(trace).find("\"ev\":\"stdout\",\"text\":\"[121]\""), std::string::npos) << slurp(trace);
  // Redirected output does not reach the screen: the five cells where "[121]" would stand are
  // blank.
  EXPECT_EQ(slurp(screen).substr(0, 5), "     ");
}

// ---- attrib -------------------------------------------------------------------

TEST(Attrib, SetsAndShowsWhatTheDosLayerSees) {
  Machine m;
  m.write_file("C:\\DATA\\A.TXT", "x");
  // Two views of the same file: show asks the launcher's attrib command, seen asks a DOS program
  // through the DOS layer. After a change both must agree.
  auto show = [&] { return shell(dospc() + " --machine " + quote(m.dir()) + " attrib 'c:\\data\\a.txt'"); };
  auto seen = [&] { return m.run("probe", "", {"attr", "C:\\DATA\\A.TXT"}).stdout_text; };

  EXPECT_EQ(show(), std::make_pair(0, std::string("A          C:\\DATA\\A.TXT\n")));
  m.attrib("C:\\DATA\\A.TXT", "+R +H -A");
  EXPECT_EQ(show(), std::make_pair(0, std::string("    HR     C:\\DATA\\A.TXT\n")));
  // Read-only is 1 and hidden is 2; the archive bit, 32, was taken away. Below, system (4) and
  // archive (32) make 36.
  EXPECT_EQ(seen(), "{3}");
  m.attrib("C:\\DATA\\A.TXT", "-r -h +s +a");
  EXPECT_EQ(show(), std::make_pair(0, std::string("A  S       C:\\DATA\\A.TXT\n")));
  EXPECT_EQ(seen(), "{36}");

  auto [status, out] = shell(dospc() + " --machine " + quote(m.dir()) + " attrib +R 'C:\\DATA\\NONE.TXT'");
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("No such file or directory"), std::string::npos) << out;
  // X is no attribute letter, so the command fails although the file exists.
  EXPECT_NE(shell(dospc() + " --machine " + quote(m.dir()) + " attrib +X 'C:\\DATA\\A.TXT'").first, 0);
}

// ---- Screen dump ------------------------------------------------------------

TEST(ScreenDump, FileHoldsTextAttributesAndCursor) {
  Machine m;
  testpc::Run run = m.run("probe", "",
                  words("goto 3 2 color 0x1E text Hi byte 1 byte 219 cursor hidden"));
  ASSERT_EQ(run.status, 0) << run.launcher_stderr;
  // Bytes 1 and 219 are shown through code page 437 as the smiling face and the full block.
  // Columns and rows count from 1.
  EXPECT_EQ(run.screen.cells(3, 2, 4), "Hi☺█");
  EXPECT_EQ(run.screen.attr_at(3, 2), 0x1E);
  EXPECT_EQ(run.screen.attr_at(6, 2), 0x1E);
  // Four characters from column 3 fill columns 3 to 6. Column 7 keeps the default attribute, and
  // the cursor has come to rest there.
  EXPECT_EQ(run.screen.attr_at(7, 2), 0x07);
  EXPECT_EQ(run.screen.cursor_col, 7);
  EXPECT_EQ(run.screen.cursor_row, 2);
  EXPECT_FALSE(run.screen.cursor_visible);

  // The file itself, line by line.
  std::vector<std::string> lines;
  std::istringstream in(slurp(m.dir() + "/screen-1.txt"));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // 25 lines of text, a "--" line, 25 lines of attributes and the cursor line make 52. Row r of
  // the screen is therefore lines[r - 1] for its text and lines[r + 25] for its attributes.
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], std::string(80, ' '));
  EXPECT_EQ(lines[1], "  Hi☺█" + std::string(74, ' '));
  EXPECT_EQ(lines[25], "--");
  std::string plain;
  for (int i = 0; i < 80; ++i) plain += "07";
  EXPECT_EQ(lines[26], plain);
  // Two hexadecimal digits a cell, 160 in a line: 4 for the two untouched cells, 8 for the four
  // coloured ones and 148 for the other 74.
  EXPECT_EQ(lines[27], "0707" + std::string("1e1e1e1e") + plain.substr(0, 148));
  EXPECT_EQ(lines[51], "cursor 7 2 hidden");
}

// ---- The harness's trace reader -----------------------------------------

TEST(TraceReader, ReadsEventLinesStrictly) {
  testpc::Event e;
  ASSERT_TRUE(testpc::event_of_line(R"({"t":12,"ev":"start","program":"a\u00e9","args":["x","\u2591"]})", e));
  EXPECT_EQ(e.ev, "start");
  EXPECT_EQ(e.t, 12);
  EXPECT_EQ(e.str("program"), "a\u00e9");
  EXPECT_EQ(e.strings("args"), (std::vector<std::string>{"x", "\u2591"}));
  // Besides plain syntax errors these hold text after a complete value, an unknown escape, a bare
  // newline inside a string, and bytes that are not UTF-8, one of them a sequence cut short. "[]"
  // is valid JSON but no event.
  for (const char* broken : {"{\"a\":1", "{\"a\" 1}", "[1,]", "\"\\x\"", "tru", "{} x", "\"a\nb\"", "[]",
                             "{\"ev\":\"\xff\xfe\"}", "{\"ev\":\"\xc3\"}"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(testpc::event_of_line(broken, e));
  }
}

// Whatever a program is given, every trace line is valid JSON: arguments
// and names are bytes of the machine, shown through code page 437.
TEST(Trace, ArgumentsThatAreNotUtf8StayValidJson) {
  testpc::Machine m;
  // None of these bytes is valid UTF-8 as it stands, so copying them into the trace would break
  // the line for a strict reader. They have to be converted, and 0xE9 becomes Theta, not the
  // accented e of Latin-1.
  testpc::Run r = m.run("probe", "", {"text", "\xff\xfe", "text", "caf\xe9"});
  std::vector<testpc::Event> starts = r.of("start");
  ASSERT_EQ(starts.size(), 1u);
  // 255 is a no-break space, 254 a small square, 233 Theta.
  EXPECT_EQ(starts[0].strings("args"), (std::vector<std::string>{"text", "\u00a0\u25a0", "text", "caf\u0398"}));
}

}  // namespace

namespace {

// A printer file named out of the machine directory ends the run before it
// starts, from --set and from machine.ini alike, and nothing is written.
TEST(Launcher, PrinterFileOutsideTheMachineDirectoryIsRefused) {
  // Both ways of giving the setting go through the same checks below, so a test of the path in
  // only one of them would show up here.
  for (bool ini : {false, true}) {
    SCOPED_TRACE(ini ? "machine.ini" : "--set");
    testpc::Machine m;
    if (ini) {
      // Appending keeps what the file already holds, and the leading newline puts the section
      // header on a line of its own even if the last line there was not ended.
      std::ofstream(m.dir() + "/machine.ini", std::ios::app) << "\n[lpt1]\noutput = ../outside/x.prn\n";
    } else {
      m.set("lpt1.output=../outside/x.prn");
    }
    testpc::Run run = m.run("probe", "", {"exit", "0"});
    EXPECT_EQ(run.status, 120);
    EXPECT_NE(run.launcher_stderr.find("lpt1.output: a file name stays in the machine directory"), std::string::npos)
        << run.launcher_stderr;
    // No event at all, not even a start: the refusal came before the program ran.
    EXPECT_TRUE(run.events.empty());
    // "../outside" is taken from the machine directory, so the place to look is beside it, in its
    // parent. The directory itself must not have been made, let alone the file.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m.dir()).parent_path() / "outside"));
  }
}

}  // namespace
