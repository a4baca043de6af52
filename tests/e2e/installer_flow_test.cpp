// The installer's flow end to end: the start screen and the DOS version
// test, the introduction, the manual offer and the text viewer, the
// version-3 carry-over, the title screen, the success, the picture viewer
// and the restart.
#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "tests/e2e/installer_fixture.h"

namespace installer_test {
namespace {

// The carry-over source: answering Y has the installer copy this file over gremp4.exe in the
// distribution directory. It is kept apart from bostar3.exe, because the prompt is expected even
// when this file is absent.
const std::string kV3Controller = "C:\\TRELMO3\\gremp3.exe";

// Fourteen rows, put from row 7 down, so the last one lands on row 20. That row is 48 characters
// long, which is why the test expects the cursor at column 49, row 20. Adding or rewording a row
// moves those numbers.
std::vector<std::string> introduction_rows() {
  return {
      " Trelmo4 is the latest of the best fully software-driven password protection",
      " program for your valuable computer resources.",
      "",
      " No special hardware necessary. All you need is DOS 5.0 or above running.",
      " Trelmo4 is compatible with DOS,Windows,Windows for Workgroups platforms.",
      "",
      " The installer is designed such that uninstallation is as easy as installation.",
      " After successful installation, this installer will reboot your system.",
      "",
      " If other programs are currently running, it is recommended that you abort",
      " installation now, quit those programs, and repeat this installation.",
      "",
      "► To Abort installation, press ESC key now.",
      "► To Continue installation, press any other key.",
  };
}

// The screen at the introduction's key wait.
Expected start_screen(char drive, const std::string& version) {
  // Rows that are not put below stay blank in this colour, and they are compared too, so stray
  // output anywhere on the screen fails the test.
  Expected e(YELLOW_ON_BLUE);
  e.put(1, 2, std::string(" Source drive: ") + drive + ":", YELLOW_ON_BLUE);
  e.put(1, 4, " Checking your DOS version...", YELLOW_ON_BLUE);
  e.put(1, 5, " Your DOS version: " + version + "...okay", YELLOW_ON_BLUE);
  e.rows(1, 7, introduction_rows(), YELLOW_ON_BLUE);
  return e;
}

// The two lines stand on rows 2 and 3, yet the Esc test expects them on standard output with no
// newline between them: the rows come from cursor positioning, not from line ends.
Expected abort_screen() {
  Expected e(WHITE_ON_BLACK);
  e.put(1, 2, "TRELMO 4.1 Installation Aborted", WHITE_ON_BLACK);
  e.put(1, 3, "You may rerun installer at a later time.", WHITE_ON_BLACK);
  return e;
}

// Lists the codes in the order the program took them. Keys thrown away count as well: the manual
// test types x, a, b, k and expects all four here, although a and b answer nothing.
std::vector<long long> key_codes(const testpc::Run& run) {
  std::vector<long long> out;
  for (const auto& e : run.of("key")) out.push_back(e.num("code"));
  return out;
}

// Sets the BIOS reset flag in the machine's state, as an earlier program
// (or the BIOS) might have left it.
void set_reset_flag(Machine& m, unsigned value) {
  std::string err;
  // Needs the state of a machine that has already run, so the caller makes a short run first. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  pc::MachineState* st = pc::machine_map_state(m.dir(), err);
  ASSERT_NE(st, nullptr) << err;
  st->reset_flag = uint16_t(value);
  pc::machine_unmap_state(st);
}

// ASSERT cannot be used in a function that returns a value, so a failed mapping is reported with
// EXPECT and answered with 0xFFFFFFFF, which lies outside the 16 bits that set_reset_flag can
// store.
unsigned reset_flag(Machine& m) {
  std::string err;
  pc::MachineState* st = pc::machine_map_state(m.dir(), err);
  EXPECT_NE(st, nullptr) << err;
  if (!st) return 0xFFFFFFFF;
  unsigned v = st->reset_flag;
  pc::machine_unmap_state(st);
  return v;
}

// ---- start screen and DOS version ------------------------------------------

TEST(InstallerStart, StartScreenShowsDriveAndVersionThenTheIntroduction) {
  // The third case starts from drive D, so a drive letter fixed in the program would fail. The
  // version is expected on the screen exactly as it is configured, 7.10 with its final zero.
  struct Case {
    const char* version;
    const char* cwd;
    char drive;
  } cases[] = {
      {"5.0", "C:\\DIST", 'C'},
      {"6.22", "C:\\DIST", 'C'},
      {"7.10", "D:\\SETUP", 'D'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Machine m;
    DistOptions o;
    o.dir = c.cwd;
    make_distribution(m, o);
    m.set(std::string("dos.version=") + c.version);
    // Esc at the introduction ends the run early with status 0; the start screen has been captured
    // at the key wait by then.
    testpc::Run run = m.run("installer", "{wait}{Esc}");
    EXPECT_EQ(run.status, 0) << run.launcher_stderr;
    auto screens = run.key_wait_screens();
    ASSERT_GE(screens.size(), 1u);
    expect_screen(screens[0], start_screen(c.drive, c.version), 49, 20);
    // Half a second after the clear, half a second after "...okay".
    EXPECT_EQ(sound_and_waits(run, 0, index_of(run, "key_wait")),
              (std::vector<std::string>{"wait 500", "wait 500"}));
  }
}

// The refusal comes before any key is read: the x in the script must stay untaken, and neither the
// marker nor the target directory may appear.
TEST(InstallerStart, DosBelowFiveIsRefusedWithFourLines) {
  for (const char* version : {"3.30", "4.0", "3.10"}) {
    SCOPED_TRACE(version);
    Machine m;
    DistOptions o;
    // With the marker written beforehand, the check below that VIEW.ID does not exist would say
    // nothing about the run.
    o.viewed = false;
    make_distribution(m, o);
    m.set(std::string("dos.version=") + version);
    testpc::Run run = m.run("installer", "x");
    EXPECT_EQ(run.status, 0);
    const std::string v = version;
    // Only the refusal goes to standard output; the drive and version lines are on the screen
    // alone. The leading newline ends the version line on row 5, which lacks its "...okay", so
    // SORRY starts on row 6.
    EXPECT_EQ(run.stdout_text, "\n SORRY! This program requires DOS 5.0 or above."
                               "\n Your operating system is only " + v +
                                   "\n Please upgrade the operating system"
                                   "\n and try installing TRELMO 4.1 then. Thank you.");
    Expected e(YELLOW_ON_BLUE);
    e.put(1, 2, " Source drive: C:", YELLOW_ON_BLUE);
    e.put(1, 4, " Checking your DOS version...", YELLOW_ON_BLUE);
    e.rows(1, 5,
           {" Your DOS version: " + v, " SORRY! This program requires DOS 5.0 or above.",
            " Your operating system is only " + v, " Please upgrade the operating system",
            " and try installing TRELMO 4.1 then. Thank you."},
           YELLOW_ON_BLUE);
    // Five rows from row 5 end on row 9, and the last is 47 characters long with no newline after
    // it, so the cursor rests at column 48.
    expect_screen(run.screen, e, 48, 9);
    EXPECT_TRUE(run.of("key").empty());
    EXPECT_FALSE(m.exists(kDist + "\\VIEW.ID"));
    EXPECT_FALSE(m.exists("C:\\TRELMO4"));
  }
}

// ---- introduction -----------------------------------------------------------

TEST(InstallerIntroduction, EscShowsTheAbortScreenAndLeavesNoMarker) {
  Machine m;
  DistOptions o;
  // Both options serve the second run: without the marker the manual is offered, and with the
  // probe as vuspek.exe the viewer can really start and leave an exec event.
  o.viewed = false;
  o.runnable_viewer = true;
  make_distribution(m, o);
  testpc::Run run = m.run("installer", "{wait}{Esc}");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.stdout_text, "TRELMO 4.1 Installation Aborted" "You may rerun installer at a later time.");
  expect_screen(run.screen, abort_screen(), 1, 25);
  EXPECT_FALSE(m.exists(kDist + "\\VIEW.ID"));
  EXPECT_FALSE(m.exists("C:\\TRELMO4"));

  // So the next run offers the manual again.
  testpc::Run again = m.run("installer", "{wait}x{wait}k");
  EXPECT_EQ(again.of("exec").size(), 1u);
}

// ---- manual offer -------------------------------------------------------------

TEST(InstallerManual, FirstRunCreatesTheMarkerAndEndsInTheTextViewer) {
  Machine m;
  DistOptions o;
  o.viewed = false;
  o.runnable_viewer = true;
  make_distribution(m, o);
  // The keys typed with the introduction's key are discarded.
  testpc::Run run = m.run("installer", "{wait}xab{wait}k");
  EXPECT_EQ(key_codes(run), (std::vector<long long>{'x', 'a', 'b', 'k'}));
  EXPECT_TRUE(m.exists(kDist + "\\VIEW.ID"));
  EXPECT_EQ(m.read_file(kDist + "\\VIEW.ID"), "");

  auto screens = run.key_wait_screens();
  // Two waits, the introduction and the offer. Had a or b survived the introduction, it would have
  // answered the offer in place of k.
  ASSERT_EQ(screens.size(), 2u);
  Expected offer(YELLOW_ON_BLUE);
  offer.rows(1, 3,
             {"Since you have not yet read the manual, Trelmo4 installer will give",
              "you a chance to view the file TRELMO4.DOC now. To ensure proper installation",
              "and trouble-free operation of the program, you must read it, or print it.", "",
              "After you have read the file, please rerun this installer.", "",
              "Please press a key to view the file."},
             YELLOW_ON_BLUE);
  // Seven rows from row 3 end on row 9; the last has 36 characters, hence column 37.
  expect_screen(screens[1], offer, 37, 9);

  // The viewer takes the installer's place: it is started under its own
  // name with the manual, and its exit is the only one.
  auto execs = run.of("exec");
  ASSERT_EQ(execs.size(), 1u);
  EXPECT_EQ(execs[0].str("program"), "vuspek.exe");
  EXPECT_EQ(args_of(execs[0]), (std::vector<std::string>{"TRELMO4.DOC"}));
  auto starts = run.of("start");
  // One start for the installer and one for the viewer, but a single exit: an exec replaces the
  // running program, so control does not come back to the installer. A spawn would give two exits,
  // as the picture viewer test shows.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1].str("program"), "vuspek.exe");
  EXPECT_EQ(args_of(starts[1]), (std::vector<std::string>{"TRELMO4.DOC"}));
  auto exits = run.of("exit");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_GT(index_of(run, "exit"), index_of(run, "start", 1));
  EXPECT_EQ(run.status, 1);  // the probe's code for an argument it does not know
  // The welcome line of the title screen sounds a tone for each character, so a run without tones
  // did not get that far.
  EXPECT_TRUE(run.of("tone").empty());
  EXPECT_FALSE(m.exists("C:\\TRELMO4"));

  // The second run skips the offer and installs.
  testpc::Run second = m.run("installer", kInstallKeys);
  EXPECT_EQ(second.status, pc::EXIT_RESTARTED);
  EXPECT_TRUE(second.of("exec").empty());
  // The installed file must equal the probe, not source_bytes, because runnable_viewer replaced
  // this source when the directory was made.
  expect_bytes(m.read_file("C:\\TRELMO4\\vuspek.exe"), probe_bytes(), "C:\\TRELMO4\\vuspek.exe");
}

// The marker is written even though the viewer fails to start, and the run continues past the
// offer. The three waits are the introduction, the offer and the message of the presence check,
// which stops at the same absent file.
TEST(InstallerManual, ViewerThatCannotStartLetsTheRunGoOnToTheMissingFile) {
  Machine m;
  DistOptions o;
  o.omit = {"vuspek.exe"};
  o.viewed = false;
  make_distribution(m, o);
  testpc::Run run = m.run("installer", "{wait}x{wait}k{wait}k");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.of("exec_failed").size(), 1u);
  EXPECT_TRUE(m.exists(kDist + "\\VIEW.ID"));
  auto screens = run.key_wait_screens();
  ASSERT_EQ(screens.size(), 3u);
  const std::string missing = "Required file: vuspek.exe not found in source!";
  // Column 3, row 14 on the screen is position (2, 13) in the main window, which is offset by one
  // each way.
  EXPECT_EQ(cells_for(screens[2], 3, 14, missing), missing);
}

TEST(InstallerManual, WriteProtectedDistributionOffersTheManualEveryTime) {
  Machine m;
  DistOptions o;
  o.viewed = false;
  o.runnable_viewer = true;
  make_distribution(m, o);
  m.set("faults.op=open");  // every create fails, as on a write-protected disk
  m.set("faults.count=0");
  // Two runs on one machine: the first cannot leave a marker, so the second must make the same
  // offer. With a marker left behind, the second run would have no exec event.
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    testpc::Run run = m.run("installer", "{wait}x{wait}k");
    auto execs = run.of("exec");
    ASSERT_EQ(execs.size(), 1u);
    EXPECT_EQ(args_of(execs[0]), (std::vector<std::string>{"TRELMO4.DOC"}));
    EXPECT_FALSE(m.exists(kDist + "\\VIEW.ID"));
  }
}

// ---- version 3 ------------------------------------------------------------------

std::string v3_controller_bytes() {
  // The length alone tells this file from the distribution's gremp4.exe, which has 17 + 256 + 37 *
  // 13 = 754 bytes. The step of 13 is odd, so the pattern runs through all 256 byte values before
  // it repeats, and a copy in text mode would show.
  std::string s(9999, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = char((i * 13 + 5) & 0xFF);
  return s;
}

// Eleven rows from row 3 end on row 13. The last has 13 characters, so the cursor waits at column
// 14, where the answer is echoed.
std::vector<std::string> carry_over_prompt_rows() {
  return {" Trelmo Version 3 Detected.",
          "",
          " Do you want to use your old password with the new version?",
          "► Press Y for Yes.",
          "► Press any other key for No.",
          " If you answer with No, you will need to record a new password",
          " after rebooting.",
          " If you answer with Yes, you will continue to use your old password",
          " as before.",
          "",
          " Yes or No? ►"};
}

TEST(InstallerVersion3, CarryOverOfTheOldPassword) {
  const std::string dist_controller = kDist + "\\gremp4.exe";
  // Index 13 is the place of gremp4.exe in kTable, and both its contents and its length depend on
  // that index; reordering the table means changing this number.
  const std::string own = source_bytes(13);  // gremp4.exe of the distribution
  // An empty texts means that the answer leads straight on: no outcome is written and the run has
  // one key wait fewer. The key script and the checks below both branch on it.
  struct Case {
    const char* name;
    const char* answer;
    bool v3_controller;     // C:\TRELMO3\gremp3.exe present
    const char* fault;      // faults.op for the run
    std::vector<std::string> texts;  // what follows the echoed answer
    bool copied;
    int status;
  };
  const std::vector<std::string> failed = {
      " File Error! Old password could not be copied!", " A new password will need to be recorded after reboot.",
      " Installation continuing as normal...", " Press any key to continue..."};
  const std::vector<std::string> retained = {" Success. Your old password is retained.",
                                             " Press any key to continue..."};
  const Case cases[] = {
      {"Y", "Y", true, "", retained, true, pc::EXIT_RESTARTED},
      {"y", "y", true, "", retained, true, pc::EXIT_RESTARTED},
      {"n", "n", true, "", {}, false, pc::EXIT_RESTARTED},
      {"Enter", "{Enter}", true, "", {}, false, pc::EXIT_RESTARTED},
      {"Y without gremp3.exe", "Y", false, "", failed, false, pc::EXIT_RESTARTED},
      // A full disk: the cut controller file is not left to be installed; the
      // presence check stops at it.
      {"Y on a full disk", "Y", true, "write", failed, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    make_distribution(m);
    // Present in all cases, including the one without gremp3.exe, where the prompt is still
    // expected: this file is enough for version 3 to be detected.
    m.write_file("C:\\TRELMO3\\bostar3.exe", "v3 controller 1");
    if (c.v3_controller) m.write_file(kV3Controller, v3_controller_bytes());
    if (*c.fault) {
      m.set(std::string("faults.op=") + c.fault);
      m.set("faults.error=28");
    }
    // Y gives "{wait}x{wait}Y{wait}k{wait}k": introduction, prompt, outcome, then the success or
    // missing-file screen. n gives "{wait}x{wait}n{wait}k", with no outcome to confirm. One wait
    // too many or too few would shift the later keys to the wrong screens.
    std::string keys = std::string("{wait}x{wait}") + c.answer;
    if (!c.texts.empty()) keys += "{wait}k";
    keys += "{wait}k";
    testpc::Run run = m.run("installer", keys);
    EXPECT_EQ(run.status, c.status) << run.launcher_stderr;

    auto screens = run.key_wait_screens();
    ASSERT_GE(screens.size(), 3u);
    Expected prompt(YELLOW_ON_BLUE);
    prompt.rows(1, 3, carry_over_prompt_rows(), YELLOW_ON_BLUE);
    expect_screen(screens[1], prompt, 14, 13);

    if (!c.texts.empty()) {
      // The answer is echoed after the prompt, the outcome follows.
      Expected outcome = prompt;
      outcome.put(14, 13, c.answer, YELLOW_ON_BLUE);
      outcome.rows(1, 15, c.texts, YELLOW_ON_BLUE);
      // The texts start on row 15, so the last is on row 14 plus their number: 16 for the two
      // lines of success, 18 for the four of failure. Both end in the same 29-character line,
      // hence column 30.
      expect_screen(screens[2], outcome, 30, 14 + (int)c.texts.size());
    } else {
      // Nothing more is written: the title screen follows at once.
      size_t answer = index_of(run, "key", 1);
      ASSERT_LT(answer + 1, run.events.size());
      EXPECT_EQ(run.events[answer + 1].ev, "tone");
    }

    if (c.copied) {
      // The old controller replaces the file in the distribution directory first, and the ordinary
      // installation then carries it to the target, so both places must hold the same bytes.
      expect_bytes(m.read_file(dist_controller), v3_controller_bytes(), dist_controller);
      expect_bytes(m.read_file("C:\\TRELMO4\\gremp4.exe"), v3_controller_bytes(), "C:\\TRELMO4\\gremp4.exe");
    } else if (c.status == pc::EXIT_RESTARTED) {
      expect_bytes(m.read_file(dist_controller), own, dist_controller);
      expect_bytes(m.read_file("C:\\TRELMO4\\gremp4.exe"), own, "C:\\TRELMO4\\gremp4.exe");
    } else {
      // The failed copy had already replaced the distribution's own file, so after its removal
      // there is no gremp4.exe at all, and the run ends at the presence check before installing
      // one.
      EXPECT_FALSE(m.exists(dist_controller));
      const std::string missing = "Required file: gremp4.exe not found in source!";
      EXPECT_EQ(cells_for(screens.back(), 3, 14, missing), missing);
      EXPECT_FALSE(m.exists("C:\\TRELMO4\\gremp4.exe"));
    }
  }
}

TEST(InstallerVersion3, CarriedOverControllerIsInstalledByLaterRunsToo) {
  Machine m;
  make_distribution(m);
  m.write_file("C:\\TRELMO3\\bostar3.exe", "v3");
  m.write_file(kV3Controller, v3_controller_bytes());
  EXPECT_EQ(m.run("installer", "{wait}x{wait}Y{wait}k{wait}k").status, pc::EXIT_RESTARTED);
  // Version 3 is gone by now; a new installation from the same directory.
  m.write_file(kV3Controller, "");
  // gremp3.exe is now empty and the answer is n, so a fresh copy would leave zero bytes. The 9999
  // bytes expected next must stem from the first run, which changed the distribution directory for
  // good.
  EXPECT_EQ(m.run("installer", "{wait}x{wait}n{wait}k").status, pc::EXIT_RESTARTED);
  expect_bytes(m.read_file("C:\\TRELMO4\\gremp4.exe"), v3_controller_bytes(), "C:\\TRELMO4\\gremp4.exe");
}

// ---- title screen, success ------------------------------------------------------

// The screen at the success key wait of an ordinary installation.
Expected success_screen() {
  Expected e = title_screen();
  // Entry 18 is the last of the table: the line of the file copied last is still on the screen
  // when the success lines appear.
  put_table_head(e, file_line(18), BLACK_ON_GREY);
  put_bar(e, GREEN_ON_GREY);
  // Clears before writing, since the fill would wipe text put earlier. The blanks beside the lines
  // matter too: without this they would keep the title screen's yellow on grey and fail the
  // attribute comparison.
  e.fill(scol(2), srow(12), scol(78), srow(14), U' ', BLUE_ON_GREY);
  e.rows(scol(2), srow(12),
         {"INSTALLATION WAS SUCCESSFUL.", "Your original CONFIG.SYS is saved as CONFIG.$$$",
          "PRESS ANY KEY TO CONTINUE."},
         BLUE_ON_GREY);
  return e;
}

TEST(InstallerTitle, FrameTitleWelcomeAndTheSuccessLines) {
  Machine m;
  make_distribution(m);
  testpc::Run run = m.run("installer", kInstallKeys);
  EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
  auto screens = run.key_wait_screens();
  ASSERT_EQ(screens.size(), 2u);
  // The last line starts at window column 2 and has 26 characters, so the cursor stands at window
  // column 28.
  expect_screen(screens[1], success_screen(), scol(28), srow(14));
}

// Every tone and wait from the introduction's key to the success key: the
// typed welcome line, the presence check, the copies, the success tones.
TEST(InstallerTitle, TonesAndWaitsOfTheWholeInstallation) {
  Machine m;
  make_distribution(m);
  testpc::Run run = m.run("installer", kInstallKeys);
  EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
  // The welcome line has 49 characters, and its spaces sound as well. Then follow 19 presence
  // checks, 19 copies and three pairs of success tones, in this order; a change to the table or to
  // the welcome text changes these counts.
  std::vector<std::string> expected = repeat({"tone 50", "wait 20", "silence", "wait 90"}, 49);
  for (const auto& part : {repeat({"wait 600"}, 19), repeat({"wait 50", "tone 500", "wait 50", "silence"}, 19),
                           repeat({"tone 1000", "wait 100", "silence", "tone 500", "wait 100", "silence"}, 3)})
    expected.insert(expected.end(), part.begin(), part.end());
  EXPECT_EQ(sound_and_waits(run, index_of(run, "key", 0), index_of(run, "key", 1)), expected);
  // The welcome line takes 110 ms a character, about 5.4 s in all.
  size_t first_check = 0;
  while (first_check < run.events.size() && run.events[first_check].num("ms") != 600) ++first_check;
  ASSERT_LT(first_check, run.events.size());
  // Each character takes 20 + 90 = 110 ms, so the first check begins exactly 5390 ms after the
  // key. The comparison is exact, which works only while the trace's clock advances by the
  // requested waits and not by real time.
  EXPECT_EQ(run.events[first_check].t - run.events[index_of(run, "key", 0)].t, 49 * 110);
}

// ---- picture and restart -----------------------------------------------------

TEST(InstallerRestart, PictureViewerIsWaitedForThenTheMachineRestartsCold) {
  Machine m;
  DistOptions o;
  o.picture_viewer = true;
  make_distribution(m, o);
  ASSERT_EQ(m.run("installer", "{wait}{Esc}").status, 0);  // a machine state to preset
  set_reset_flag(m, 0x1234);                               // a warm start was asked for before

  testpc::Run run = m.run("installer", kInstallKeys);
  EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
  std::vector<std::string> tail;
  // Begins after the success key and joins the event name with whichever of program, kind and code
  // it carries, giving for example "spawn_end:zumpel.exe:1". Standard output is skipped, so that
  // only the order of steps is compared.
  for (size_t i = index_of(run, "key", 1) + 1; i < run.events.size(); ++i) {
    const testpc::Event& e = run.events[i];
    if (e.ev == "stdout") continue;
    tail.push_back(e.ev + (e.has("program") ? ":" + e.str("program") : "") +
                   (e.has("kind") ? ":" + e.str("kind") : "") + (e.has("code") ? ":" + std::to_string(e.num("code")) : ""));
  }
  // The viewer's exit and the end of the spawn come before the restart, which shows that the
  // installer waited. The viewer's code 1 does not stop the restart.
  EXPECT_EQ(tail, (std::vector<std::string>{"spawn:zumpel.exe", "start:zumpel.exe", "exit:1", "spawn_end:zumpel.exe:1",
                                            "restart:cold", "exit:125"}));
  EXPECT_EQ(args_of(run.of("spawn")[0]), (std::vector<std::string>{"TRELMO4.PCX"}));
  // Zero proves something only because 0x1234 was put there first: the installer has to clear the
  // flag itself to get a cold start.
  EXPECT_EQ(reset_flag(m), 0u);
  // The viewer started on the whole screen cleared to white on black.
  Expected e(WHITE_ON_BLACK);
  e.put(1, 1, "probe: unknown command TRELMO4.PCX", WHITE_ON_BLACK);
  expect_screen(run.screen, e, 1, 2);
}

// make_distribution leaves zumpel.exe out unless asked, so the spawn fails. The screen has still
// been cleared to white on black, with the cursor at the top left and no message.
TEST(InstallerRestart, MissingPictureViewerIsPassedOver) {
  Machine m;
  make_distribution(m);
  testpc::Run run = m.run("installer", kInstallKeys);
  EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
  ASSERT_EQ(run.of("spawn_failed").size(), 1u);
  EXPECT_LT(index_of(run, "spawn_failed"), index_of(run, "restart"));
  ASSERT_EQ(run.of("restart").size(), 1u);
  EXPECT_EQ(run.of("restart")[0].str("kind"), "cold");
  expect_screen(run.screen, Expected(WHITE_ON_BLACK), 1, 1);
}

TEST(InstallerRestart, RestartThatComesBackEndsWithCodeOne) {
  Machine m;
  make_distribution(m);
  // Makes the restart call return to its caller, which is traced as restart_returned in place of
  // restart. The installer must then end by itself, with a single exit and code 1.
  m.set("bios.restart=return");
  testpc::Run run = m.run("installer", kInstallKeys);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.of("restart").empty());
  auto returned = run.of("restart_returned");
  ASSERT_EQ(returned.size(), 1u);
  EXPECT_EQ(returned[0].str("kind"), "cold");
  ASSERT_EQ(run.of("exit").size(), 1u);
  EXPECT_EQ(run.of("exit")[0].num("code"), 1);
}

}  // namespace
}  // namespace installer_test
