// COMMAND.COM, the machine's command interpreter, in scripted sessions on
// fresh machines: the prompt and line input, DIR's layout, the file
// commands' effects on the drive, program lookup and ERRORLEVEL,
// redirection and pipes, batch files, the boot into the prompt.
#include <sys/time.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "tests/support/dospc_run.h"

namespace {

namespace fs = std::filesystem;

// Types each line and Enter, in pieces that the keyboard ring holds (15
// keys): each piece after the first comes when the interpreter waits again.
std::string typed(const std::vector<std::string>& lines) {
  std::string keys;
  for (const auto& line : lines) {
    // The `i == 0` test lets an empty line through once, so it too waits for the prompt before its
    // Enter. A line of 25 characters goes out as 12, 12 and 1; the last piece with its Enter makes
    // at most 13 keys, below the 15 the ring holds.
    for (size_t i = 0; i < line.size() || i == 0; i += 12) {
      // The very first piece gets no wait, so a caller that joins two results, or puts single keys
      // between them, has to write the {wait} at the seam itself.
      if (!keys.empty()) keys += "{wait}";
      keys += line.substr(i, 12);
    }
    keys += "{Enter}";
  }
  return keys;
}

// The interpreter run as a program, with `lines` typed at its prompt.
testpc::Run session(testpc::Machine& m, const std::vector<std::string>& lines) {
  // Nothing is added to the lines. The last one has to end the interpreter, which is why the lists
  // in the tests close with EXIT.
  return m.run("command", typed(lines));
}

// What the session wrote to standard output after the line `command` was
// typed at the prompt, up to the next prompt's blank line.
std::string output_of(const testpc::Run& run, const std::string& command) {
  const std::string& text = run.stdout_text;
  // The newline is part of the search, so "TYPE" does not match the line "TYPE NOSUCH.TXT". The
  // first match wins: when a test types the same line twice, the second output has to be looked up
  // in stdout_text directly.
  size_t at = text.find(">" + command + "\n");
  if (at == std::string::npos) return "<no " + command + ">";
  // The 2 stands for the ">" before the command and the newline behind it. In "C:\>VOL\n" the
  // match is at 3, and 3 + 3 + 2 = 8 is the first character of the output.
  size_t start = at + command.size() + 2;
  // The search begins on the newline that ends the command line itself. A command that prints
  // nothing has its blank line right there, and the result is then empty. When a blank line
  // belongs to the output, as in DIR's heading, ++end steps past it and the search goes on.
  for (size_t end = start - 1;; ++end) {
    end = text.find("\n\n", end);
    if (end == std::string::npos) return text.substr(start);
    // Only a blank line followed by "C:" or "C>" counts as the next prompt, so this works for the
    // $P$G and $N$G prompts on drive C. Output with a blank line and then "C:" at the start of a
    // line would be cut short. The position end + 2 is at most the text's length, which compare()
    // accepts.
    if (text.compare(end + 2, 2, "C:") == 0 || text.compare(end + 2, 2, "C>") == 0)
      return text.substr(start, end + 1 - start);
  }
}

// Sets a host file's time, in local time as DOS shows it.
void set_time(testpc::Machine& m, const std::string& dos_path, int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  // The tm structure counts years from 1900 and months from 0: May 1994 is stored as 94 and 4.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // With -1, mktime finds out for itself whether summer time held on that date. A fixed 0 would
  // shift summer dates by an hour in zones that have it, and DIR would list another hour than the
  // one asked for.
  tm.tm_isdst = -1;
  struct timeval tv[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  // A failed ASSERT returns from this helper only. The test is marked as failed, but its caller
  // still runs on.
  ASSERT_EQ(utimes(m.host_path(dos_path).c_str(), tv), 0) << dos_path;
}

// The bytes are written to the drive under whatever name a test needs, because the interpreter
// looks for its programs there. Tests that name the probe to the launcher need no such copy.
std::string probe_binary() { return testpc::read_host_file(testpc::bin_dir() + "/probe"); }

// The lines come in the order they were run, and those of batch files are among them, since these
// leave "command" events too.
std::vector<std::string> commands_of(const testpc::Run& run) {
  std::vector<std::string> out;
  for (const auto& e : run.of("command")) out.push_back(e.str("line"));
  return out;
}

// The text is sought within single rows, so a message that wraps at column 80 is not found.
bool screen_shows(const testpc::Screen& s, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (s.row(r).find(text) != std::string::npos) return true;
  return false;
}

// ---- the prompt and line input ------------------------------------------------

TEST(Prompt, ShowsTheCurrentDirectoryAndEndsTheRunOnExit) {
  testpc::Machine m;
  m.make_dir("C:\\DIST");
  m.set("dos.cwd=C:\\DIST");
  testpc::Run run = session(m, {"CD ..", "EXIT"});
  EXPECT_EQ(run.status, 0);
  // The whole output is compared, so the blank line between commands counts as well: CD prints
  // nothing, and the empty line belongs to the prompt after it. The first prompt has none in
  // front.
  EXPECT_EQ(run.stdout_text, "C:\\DIST>CD ..\n\nC:\\>EXIT\n");
  EXPECT_EQ(commands_of(run), (std::vector<std::string>{"CD ..", "EXIT"}));
  ASSERT_FALSE(run.of("exit").empty());
  EXPECT_EQ(run.of("exit").back().num("code"), 0);
}

TEST(Prompt, LineEditingKeysAsDosHasThem) {
  testpc::Machine m;
  // Backspace, Esc (a backslash and a new line), F3 (the last line again),
  // Ctrl+C (^C and a new prompt).
  testpc::Run run = m.run("command", "VEX{BS}R{Enter}{wait}DIR{Esc}ECHO hi{Enter}{wait}{F3}{Enter}{wait}"
                                     "ECHO no\x03{wait}EXIT{Enter}");
  EXPECT_EQ(run.status, 0);
  // DIR is missing because Esc dropped it, and "ECHO no" because Ctrl+C did; neither reached
  // execution. The second "ECHO hi" is the line F3 brought back.
  EXPECT_EQ(commands_of(run), (std::vector<std::string>{"VER", "ECHO hi", "ECHO hi", "EXIT"}));
  // After Esc no new prompt is shown: the abandoned text stays with its backslash, and the next
  // line is typed at the left edge below it.
  EXPECT_NE(run.stdout_text.find("C:\\>DIR\\\nECHO hi\nhi\n"), std::string::npos) << run.stdout_text;
  EXPECT_NE(run.stdout_text.find("C:\\>ECHO no^C\nC:\\>EXIT"), std::string::npos) << run.stdout_text;
  // Backspace is written as three characters: one step back, a blank over the old character, and
  // one step back again.
  EXPECT_NE(run.stdout_text.find("VEX\b \bR"), std::string::npos);
}

TEST(Prompt, ALineTakesAtMost127Characters) {
  testpc::Machine m;
  std::string keys;
  // Thirteen pieces of 10 characters make 130, three more than a line takes. Each piece fits the
  // keyboard ring, so it is the line limit that cuts here and not the ring.
  for (int i = 0; i < 13; ++i) keys += (i ? "{wait}" : "") + std::string("ECHO123456");
  testpc::Run run = m.run("command", keys + "{Enter}{wait}EXIT{Enter}");
  ASSERT_EQ(run.of("command").size(), 2u);
  // Enter is still taken when the line is full, so the cut line is run, and EXIT is the second
  // command.
  EXPECT_EQ(run.of("command")[0].str("line").size(), 127u);
  EXPECT_FALSE(run.of("beep").empty());
}

TEST(Prompt, PromptCodes) {
  testpc::Machine m;
  m.make_dir("C:\\DOS");
  // On C:\DOS, "$N$G" shows C>, and "[$P]$_$Q$$" shows [C:\DOS], a new line and then =$. PROMPT
  // without a text goes back to the path and ">".
  testpc::Run run = session(m, {"CD DOS", "PROMPT $N$G", "PROMPT [$P]$_$Q$$", "PROMPT", "ECHO OFF", "VER", "ECHO ON",
                                "EXIT"});
  EXPECT_NE(run.stdout_text.find("\nC>PROMPT [$P]$_$Q$$\n\n[C:\\DOS]\n=$PROMPT\n\nC:\\DOS>ECHO OFF\n"), std::string::npos)
      << run.stdout_text;
  // With ECHO OFF the prompt is not shown.
  EXPECT_NE(run.stdout_text.find("ECHO OFF\nVER\n\nDOS Version 6.22\nECHO ON\n\nC:\\DOS>EXIT"), std::string::npos)
      << run.stdout_text;
}

TEST(Prompt, KeysTypedWhileAProgramRanAreReadByThePrompt) {
  testpc::Machine m;
  m.write_file("C:\\PROBE.EXE", probe_binary());
  // The probe reads no key: what was typed behind its name is the next
  // command line, and the probe that runs next gets only its own key.
  testpc::Run run = m.run("command", "PROBE{Enter}VER{Enter}{wait}PROBE keys 1{Enter}{wait}x{wait}EXIT{Enter}");
  EXPECT_EQ(commands_of(run), (std::vector<std::string>{"PROBE", "VER", "PROBE keys 1", "EXIT"}));
  // 120 is the character code of x. The second probe got the key that was typed for it, and no
  // leftover of the lines before.
  EXPECT_NE(run.stdout_text.find("PROBE keys 1\n[120]"), std::string::npos) << run.stdout_text;
}

TEST(Prompt, UnknownNamesAndBadInputGetDosMessages) {
  testpc::Machine m;
  m.write_file("C:\\A.TXT", "a");
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"NOSUCH", "Bad command or file name\n"},
      {"A.TXT", "Bad command or file name\n"},
      {"CD \\NOWHERE", "Invalid directory\n"},
      {"A:", "Invalid drive specified\n"},
      {"TYPE", "Required parameter missing\n"},
      {"TYPE NOSUCH.TXT", "File not found\n"},
      {"DEL NOSUCH.*", "File not found\n"},
      {"REN NOSUCH.TXT B.TXT", "Duplicate file name or file not found\n"},
      {"DIR /Q", "Invalid switch - /Q\n"},
      {"MD", "Required parameter missing\n"},
      {"CD ..\\..\\..", ""},
  };
  // All cases run in one session, so each also shows that the error before it left the interpreter
  // at a working prompt. EXIT ends with status 0 although commands before it failed.
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.line);
  lines.push_back("EXIT");
  testpc::Run run = session(m, lines);
  EXPECT_EQ(run.status, 0);
  for (const auto& c : cases) EXPECT_EQ(output_of(run, c.line), c.message) << c.line;
  // ".." stops at the root: the drive is never left.
  EXPECT_NE(run.stdout_text.find("CD ..\\..\\..\n\nC:\\>EXIT"), std::string::npos);
}

TEST(Prompt, ScreenDateTimeVolumeAndPause) {
  testpc::Machine m;
  m.write_file("C:\\IN.TXT", "");
  // DATE and PAUSE read keys of their own. The bare Enter between the lists answers DATE, and the
  // x answers PAUSE; without them the next command line would be taken as the answer.
  testpc::Run run = m.run("command", typed({"ECHO junk", "CLS", "VOL", "DATE"}) + "{wait}{Enter}{wait}" +
                                         typed({"TIME 12:00", "PAUSE"}) + "{wait}x{wait}" +
                                         typed({"DIR > \\NO\\X.TXT", "TYPE < NONE.TXT", "EXIT"}));
  EXPECT_EQ(run.status, 0);
  // CLS left the prompt at the top of a blank screen.
  auto screens = run.key_wait_screens();
  ASSERT_GE(screens.size(), 3u);
  bool cleared = false;
  // The screens are those seen at key waits. While the interpreter waits for the line after VOL,
  // row 1 reads "C:\>VOL" if CLS cleared the screen; otherwise an earlier line would still stand
  // there.
  for (const auto& s : screens) cleared |= s.row(1).rfind("C:\\>V", 0) == 0;
  EXPECT_TRUE(cleared);
  EXPECT_EQ(output_of(run, "VOL"), "\n Volume in drive C has no label\n");
  std::string date = output_of(run, "DATE");
  // The date itself changes from day to day, but its width does not: a three-letter weekday, then
  // mm-dd-yyyy. So the length is compared with that of a sample, and below only the fixed text at
  // both ends.
  ASSERT_EQ(date.size(), std::string("Current date is Wed 12-23-2026\nEnter new date (mm-dd-yy): \n").size()) << date;
  EXPECT_EQ(date.substr(0, 16), "Current date is ");
  EXPECT_EQ(date.substr(date.size() - 29), "\nEnter new date (mm-dd-yy): \n") << "Enter keeps the date";
  EXPECT_EQ(output_of(run, "TIME 12:00"), "The time cannot be set: the machine's clock follows the host's\n");
  EXPECT_EQ(output_of(run, "PAUSE"), "Press any key to continue . . .\n");
  EXPECT_EQ(output_of(run, "DIR > \\NO\\X.TXT"), "File creation error\n");
  EXPECT_EQ(output_of(run, "TYPE < NONE.TXT"), "File not found\n");
}

// ---- DIR ------------------------------------------------------------------------

TEST(Dir, ListsEntriesInTheDos6Layout) {
  testpc::Machine m;
  m.write_file("C:\\D\\README.TXT", std::string(1234, 'r'));
  // The sizes are chosen for their commas: 1,234,567 has two, 1,234 has one, and the empty file
  // shows a plain 0.
  m.write_file("C:\\D\\BIG.DAT", std::string(1234567, 'b'));
  m.write_file("C:\\D\\NOEXT", "");
  m.write_file("C:\\D\\HIDDEN.SYS", "h");
  m.make_dir("C:\\D\\SUB");
  m.attrib("C:\\D\\HIDDEN.SYS", "+H");
  set_time(m, "C:\\D\\README.TXT", 1994, 5, 31, 6, 22);
  // Hours 0 and 12 are the edges of the 12-hour clock: 0:05 is listed as 12:05a and 12:00 as
  // 12:00p, while 23:59 becomes 11:59p.
  set_time(m, "C:\\D\\BIG.DAT", 2001, 12, 24, 0, 5);
  set_time(m, "C:\\D\\NOEXT", 1999, 1, 2, 12, 0);
  set_time(m, "C:\\D\\SUB", 1995, 10, 9, 23, 59);
  // The directory's time is set only after everything in it has been made, because creating an
  // entry gives the directory a new time on the host, and "." would then show today's date.
  set_time(m, "C:\\D", 1990, 3, 4, 13, 30);
  set_time(m, "C:\\D\\HIDDEN.SYS", 1990, 3, 4, 13, 30);
  set_time(m, "C:\\", 1990, 3, 4, 13, 30);  // ".." shows its parent's entry
  m.set("dos.cwd=C:\\D");
  testpc::Run run = session(m, {"DIR", "DIR /W", "DIR /B", "DIR /A:H", "DIR *.TXT", "DIR *.XYZ", "EXIT"});
  std::string dir = output_of(run, "DIR");
  // The free bytes come from the host: only their place is fixed.
  size_t free_at = dir.rfind('\n', dir.size() - 2);
  // The search for the newline started one character before the last, so it skipped the one that
  // ends the text and found the one in front of the final line.
  ASSERT_NE(free_at, std::string::npos);
  // The six entries are ".", "..", three files and SUB; HIDDEN.SYS is neither listed nor counted.
  // The bytes are 1,234,567 + 0 + 1,234 = 1,235,801, directories adding nothing.
  EXPECT_EQ(dir.substr(0, free_at + 1),
            "\n"
            " Volume in drive C has no label\n"
            " Directory of C:\\D\n"
            "\n"
            ".            <DIR>         03-04-90   1:30p\n"
            "..           <DIR>         03-04-90   1:30p\n"
            "BIG      DAT     1,234,567 12-24-01  12:05a\n"
            "NOEXT                    0 01-02-99  12:00p\n"
            "README   TXT         1,234 05-31-94   6:22a\n"
            "SUB          <DIR>         10-09-95  11:59p\n"
            "        6 file(s)      1,235,801 bytes\n");
  std::string free_line = dir.substr(free_at + 1);
  // The 44 characters include the newline. Less the 12 of " bytes free\n", 32 are left for the
  // padding and the number, which therefore ends in the same column as the byte total in the line
  // above.
  EXPECT_EQ(free_line.size(), 44u) << free_line;
  EXPECT_EQ(free_line.substr(free_line.size() - 12), " bytes free\n");

  std::string wide = output_of(run, "DIR /W");
  // Each name takes 16 columns, so five fill the 80 of a row and the sixth entry, SUB, starts the
  // next. Directories stand in brackets.
  EXPECT_NE(wide.find("\n[.]             [..]            BIG.DAT         NOEXT           README.TXT\n[SUB]\n"),
            std::string::npos)
      << wide;
  // The bare form has no heading and no totals, and it leaves out "." and ".." as well as the
  // hidden file.
  EXPECT_EQ(output_of(run, "DIR /B"), "BIG.DAT\nNOEXT\nREADME.TXT\nSUB\n");
  EXPECT_NE(output_of(run, "DIR /A:H").find("HIDDEN   SYS             1 03-04-90   1:30p\n        1 file(s)"),
            std::string::npos);
  EXPECT_NE(output_of(run, "DIR *.TXT").find("\nREADME   TXT         1,234 05-31-94   6:22a\n        1 file(s)"),
            std::string::npos);
  // The heading is printed even when nothing matches; the message then takes the place of the
  // entries and both total lines.
  EXPECT_EQ(output_of(run, "DIR *.XYZ"), "\n Volume in drive C has no label\n Directory of C:\\D\n\nFile not found\n");
}

TEST(Dir, PagesPauseEveryScreenful) {
  testpc::Machine m;
  for (int i = 0; i < 30; ++i) m.write_file("C:\\P\\F" + std::to_string(i) + ".TXT", "");
  testpc::Run run = m.run("command", typed({"DIR \\P /P"}) + "{wait}x{wait}" + typed({"EXIT"}));
  EXPECT_EQ(run.status, 0);
  std::string out = output_of(run, "DIR \\P /P");
  size_t pause = out.find("Press any key to continue . . .\n");
  ASSERT_NE(pause, std::string::npos) << out;
  // 23 lines, the question, then the rest.
  EXPECT_EQ(std::count(out.begin(), out.begin() + long(pause), '\n'), 23);
  // The listing has 38 lines: 4 of heading, 32 entries and 2 of totals. After the first 23 only 15
  // are left, too few for a second pause.
  EXPECT_EQ(out.find("Press any key", pause + 1), std::string::npos);
  // The 30 files are counted together with "." and "..".
  EXPECT_NE(out.find("       32 file(s)"), std::string::npos);
}

TEST(Dir, CtrlCStopsTheListing) {
  testpc::Machine m;
  for (int i = 0; i < 30; ++i) m.write_file("C:\\P\\F" + std::to_string(i) + ".TXT", "");
  // Ctrl+C typed while DIR lists: it stops there, nothing more is listed.
  testpc::Run run = m.run("command", typed({"DIR \\P /P"}) + "{wait}\x03{wait}" + typed({"EXIT"}));
  EXPECT_EQ(run.status, 0);
  std::string out = output_of(run, "DIR \\P /P");
  EXPECT_NE(out.find("Press any key to continue . . .^C\n"), std::string::npos) << out;
  // "file(s)" stands in the totals at the end of a listing, so its absence shows that DIR did not
  // merely skip the pause and carry on.
  EXPECT_EQ(out.find("file(s)"), std::string::npos) << out;
}

TEST(Dir, SubdirectoriesWithTotals) {
  testpc::Machine m;
  m.write_file("C:\\T\\A.TXT", "12345");
  m.write_file("C:\\T\\X\\B.TXT", "123");
  m.write_file("C:\\T\\X\\C.DAT", "1");
  testpc::Run run = session(m, {"DIR \\T\\*.TXT /S", "DIR \\T /S /B", "EXIT"});
  std::string out = output_of(run, "DIR \\T\\*.TXT /S");
  EXPECT_NE(out.find(" Directory of C:\\T\n\nA        TXT             5"), std::string::npos) << out;
  EXPECT_NE(out.find(" Directory of C:\\T\\X\n\nB        TXT             3"), std::string::npos) << out;
  // The totals cover both directories: 5 bytes of A.TXT and 3 of B.TXT. C.DAT does not match the
  // pattern and is not counted.
  EXPECT_NE(out.find("Total files listed:\n        2 file(s)              8 bytes\n"), std::string::npos) << out;
  // With /S the bare form gives full paths, and SUB-level files follow the name of their
  // directory. These lines begin with "C:" too, but no blank line comes before them, so output_of
  // does not take them for a prompt.
  EXPECT_EQ(output_of(run, "DIR \\T /S /B"), "C:\\T\\A.TXT\nC:\\T\\X\nC:\\T\\X\\B.TXT\nC:\\T\\X\\C.DAT\n");
}

// ---- files ----------------------------------------------------------------------

TEST(FileCommands, CopyDelRenMdRdTypeChangeTheDrive) {
  testpc::Machine m;
  m.write_file("C:\\W\\A.TXT", "alpha\r\n");
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the "af" of "after" would become part of the number. Ctrl+Z (1Ah) marks the end of a DOS text,
  // and the tests below tell which commands stop at it.
  m.write_file("C:\\W\\B.TXT", "beta\r\n\x1a" "after");
  // The length is given because the first byte is zero; built from the bare literal, the string
  // would be empty.
  m.write_file("C:\\W\\C.DAT", std::string("\x00\x1a\xff", 3));
  m.set("dos.cwd=C:\\W");
  testpc::Run run = session(m, {"COPY A.TXT A2.TXT", "MD OUT", "COPY *.TXT OUT", "COPY C.DAT OUT\\D.DAT",
                                "COPY A.TXT+B.TXT AB.TXT", "REN OUT\\*.TXT *.BAK", "TYPE B.TXT", "COPY A.TXT A.TXT",
                                "MD EMPTY", "RD EMPTY", "RD OUT", "DEL A2.TXT", "EXIT"});
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(m.exists("C:\\W\\A2.TXT"));  // copied, then deleted
  EXPECT_EQ(output_of(run, "COPY A.TXT A2.TXT"), "        1 file(s) copied\n");
  // A2.TXT is there because the first COPY made it. AB.TXT is joined only later, so the pattern
  // finds three files.
  EXPECT_EQ(output_of(run, "COPY *.TXT OUT"), "A.TXT\nA2.TXT\nB.TXT\n        3 file(s) copied\n");
  EXPECT_EQ(m.read_file("C:\\W\\OUT\\D.DAT"), std::string("\x00\x1a\xff", 3));  // a byte copy
  EXPECT_EQ(m.read_file("C:\\W\\AB.TXT"), "alpha\r\nbeta\r\n");                   // joined as text
  // A plain COPY carries the bytes behind Ctrl+Z along, unlike the joined AB.TXT above, where
  // B.TXT ends at the mark.
  EXPECT_EQ(m.read_file("C:\\W\\OUT\\B.BAK"), "beta\r\n\x1a" "after");
  EXPECT_TRUE(m.exists("C:\\W\\OUT\\A.BAK"));
  EXPECT_FALSE(m.exists("C:\\W\\OUT\\A.TXT"));
  EXPECT_EQ(output_of(run, "TYPE B.TXT"), "beta\n");
  EXPECT_EQ(output_of(run, "COPY A.TXT A.TXT"), "File cannot be copied onto itself\n        0 file(s) copied\n");
  EXPECT_FALSE(m.exists("C:\\W\\EMPTY"));
  EXPECT_EQ(output_of(run, "RD OUT"), "Invalid path, not directory,\nor directory not empty\n");
  EXPECT_TRUE(m.exists("C:\\W\\OUT"));
}

TEST(FileCommands, DelOfAllFilesAsksFirstAndSparesReadOnlyFiles) {
  testpc::Machine m;
  m.write_file("C:\\W\\A.TXT", "a");
  m.write_file("C:\\W\\B.TXT", "b");
  m.write_file("C:\\W\\KEEP.TXT", "k");
  m.attrib("C:\\W\\KEEP.TXT", "+R");
  m.set("dos.cwd=C:\\W");
  testpc::Run run = m.run("command", typed({"DEL *.*"}) + "{wait}n{wait}" + typed({"DEL \\W"}) + "{wait}y{wait}" +
                                         typed({"EXIT"}));
  EXPECT_NE(run.stdout_text.find("DEL *.*\nAll files in directory will be deleted!\nAre you sure (Y/N)?n\n"),
            std::string::npos)
      << run.stdout_text;
  // Naming a directory means all the files in it, so the same question is asked. The read-only
  // file is refused, yet the others are still deleted.
  EXPECT_NE(run.stdout_text.find("Are you sure (Y/N)?y\nAccess denied\n"), std::string::npos) << run.stdout_text;
  EXPECT_FALSE(m.exists("C:\\W\\A.TXT"));
  EXPECT_FALSE(m.exists("C:\\W\\B.TXT"));
  EXPECT_TRUE(m.exists("C:\\W\\KEEP.TXT"));
}

TEST(FileCommands, AttribShowsAndSetsTheDosAttributes) {
  testpc::Machine m;
  m.write_file("C:\\W\\A.TXT", "a");
  m.set("dos.cwd=C:\\W");
  testpc::Run run = session(m, {"ATTRIB +R -A A.TXT", "ATTRIB", "EXIT"});
  EXPECT_EQ(output_of(run, "ATTRIB"), "     R     C:\\W\\A.TXT\n");
  // A second run on the same machine reads the attributes back, so they were stored with the drive
  // and not just kept by the interpreter. The value 1 is the DOS read-only bit alone, without the
  // archive bit that -A cleared.
  testpc::Run probe = m.run("probe", "", {"attr", "C:\\W\\A.TXT"});
  EXPECT_EQ(probe.stdout_text, "{1}");
}

// ---- programs -------------------------------------------------------------------

TEST(Programs, LookupTakesComThenExeThenBatInTheCurrentDirectoryThenAlongPath) {
  testpc::Machine m;
  std::string probe = probe_binary();
  m.write_file("C:\\HERE\\P.COM", probe);
  m.write_file("C:\\HERE\\P.EXE", probe);
  m.write_file("C:\\HERE\\P.BAT", "ECHO batch\r\n");
  m.write_file("C:\\HERE\\Q.EXE", probe);
  m.write_file("C:\\HERE\\Q.BAT", "ECHO batch\r\n");
  m.write_file("C:\\HERE\\R.BAT", "@ECHO batch r\r\n");
  m.write_file("C:\\BIN\\P.COM", probe);
  m.write_file("C:\\BIN\\ONLY.EXE", probe);
  m.set("dos.cwd=C:\\HERE");
  testpc::Run run = session(m, {"PATH C:\\BIN", "P name", "Q name", "R", "ONLY name", "P.EXE name", "EXIT"});
  std::vector<std::string> spawned;
  for (const auto& e : run.of("spawn")) spawned.push_back(e.str("program"));
  // P takes the .COM although an .EXE and a .BAT stand beside it and \BIN has a P.COM too. Q takes
  // the .EXE before the .BAT. ONLY is found along PATH, and "P.EXE" with its extension passes the
  // .COM over. R is a batch file and starts no program.
  EXPECT_EQ(spawned, (std::vector<std::string>{"C:\\HERE\\P.COM", "C:\\HERE\\Q.EXE", "C:\\BIN\\ONLY.EXE",
                                               "C:\\HERE\\P.EXE"}));
  EXPECT_EQ(output_of(run, "R"), "batch r\n");
  EXPECT_EQ(output_of(run, "ONLY name"), "(C:\\BIN\\ONLY.EXE)\n");
}

TEST(Programs, AFileThatIsNoProgramDoesNotRunOnTheHost) {
  testpc::Machine m;
  std::string mark = m.dir() + "/escaped";
  m.write_file("C:\\X.COM", "#!/bin/sh\ntouch '" + mark + "'\n");
  m.write_file("C:\\Y.EXE", "MZ not a program of this machine");
  // Executable on the host too, as a copied host file may be.
  fs::permissions(m.host_path("C:\\X.COM"), fs::perms::owner_exec, fs::perm_options::add);
  testpc::Run run = session(m, {"X", "Y", "EXIT"});
  EXPECT_EQ(output_of(run, "X"), "Bad command or file name\n");
  EXPECT_EQ(output_of(run, "Y"), "Bad command or file name\n");
  // The script in X.COM creates this file when a host shell runs it, so its absence shows that the
  // host did not.
  EXPECT_FALSE(fs::exists(mark));
  ASSERT_EQ(run.of("spawn_failed").size(), 2u);
  EXPECT_EQ(run.of("spawn_failed")[0].num("error"), 21);
}

// The same file named to the launcher or on an INSTALL= line of the boot.
TEST(Programs, AFileThatIsNoProgramDoesNotRunFromTheLauncherOrTheBoot) {
  testpc::Machine m;
  std::string mark = m.dir() + "/escaped";
  m.write_file("C:\\X.COM", "#!/bin/sh\ntouch '" + mark + "'\n");
  fs::permissions(m.host_path("C:\\X.COM"), fs::perms::owner_exec, fs::perm_options::add);
  testpc::Run direct = m.run("C:\\X.COM");
  EXPECT_EQ(direct.status, pc::EXIT_LAUNCH_ERROR);
  EXPECT_NE(direct.launcher_stderr.find("C:\\X.COM: Exec format error"), std::string::npos) << direct.launcher_stderr;
  m.write_file("C:\\CONFIG.SYS", "SWITCHES=/F\r\nINSTALL=C:\\X.COM\r\n");
  std::string trace = m.dir() + "/boot.jsonl";
  // The boot is started through a command line of its own, with boot.shell=none so that it ends
  // without a prompt. Its output is thrown away; what happened is read from the trace file.
  std::string cmd = testpc::shell_quote(testpc::bin_dir() + "/dospc") + " --headless --machine " +
                    testpc::shell_quote(m.dir()) + " --set boot.shell=none --trace " + testpc::shell_quote(trace) +
                    " boot >/dev/null 2>&1";
  // An INSTALL= program that cannot be started is recorded in the trace, but it does not make the
  // boot fail.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(trace);
  std::string events((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(events.find("\"ev\":\"boot_missing\""), std::string::npos) << events;
  EXPECT_FALSE(fs::exists(mark));
}

TEST(Programs, AProgramThatRestartsTheMachineEndsTheInterpreterToo) {
  testpc::Machine m;
  m.write_file("C:\\PROBE.EXE", probe_binary());
  testpc::Run run = session(m, {"PROBE restart", "ECHO never", "EXIT"});
  EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
  // "ECHO never" and EXIT were typed as well, but the restart ended the interpreter before it read
  // them. Its own exit code passes the restart on to whoever started it.
  EXPECT_EQ(commands_of(run), (std::vector<std::string>{"PROBE restart"}));
  ASSERT_FALSE(run.of("exit").empty());
  EXPECT_EQ(run.of("exit").back().num("code"), pc::EXIT_RESTARTED);
}

TEST(Programs, TheExitCodeBecomesErrorlevel) {
  testpc::Machine m;
  m.write_file("C:\\PROBE.EXE", probe_binary());
  m.write_file("C:\\CHECK.BAT",
               "@ECHO OFF\r\nPROBE exit 3\r\nIF ERRORLEVEL 4 ECHO four\r\nIF ERRORLEVEL 3 ECHO three\r\n"
               "IF NOT ERRORLEVEL 3 ECHO less\r\nPROBE exit 0\r\nIF NOT ERRORLEVEL 1 ECHO zero\r\n");
  testpc::Run run = session(m, {"CHECK", "EXIT"});
  // IF ERRORLEVEL n holds for every code of n or more. With code 3 the test for 4 fails, the one
  // for 3 holds and NOT 3 fails, so only "three" is printed; after code 0, NOT 1 holds and "zero"
  // follows.
  EXPECT_EQ(output_of(run, "CHECK"), "three\nzero\n");
  std::vector<long long> codes;
  for (const auto& e : run.of("spawn_end")) codes.push_back(e.num("code"));
  EXPECT_EQ(codes, (std::vector<long long>{3, 0}));
}

TEST(Programs, TheEnvironmentIsInheritedByThePrograms) {
  testpc::Machine m;
  m.write_file("C:\\PROBE.EXE", probe_binary());
  testpc::Run run = session(m, {"SET GREET=hello there", "PROBE env GREET", "SET GREET=", "PROBE env GREET",
                                "PROBE env COMSPEC", "SET", "EXIT"});
  EXPECT_EQ(output_of(run, "PROBE env GREET"), "=hello there\n");
  // The probe line was typed twice and output_of would return the first answer, so the second is
  // matched together with the SET line before it. "=?" is the probe's answer for a variable that
  // is not set.
  EXPECT_NE(run.stdout_text.find("SET GREET=\n\nC:\\>PROBE env GREET\n=?"), std::string::npos);
  EXPECT_EQ(output_of(run, "PROBE env COMSPEC"), "=C:\\COMMAND.COM\n");
  EXPECT_EQ(output_of(run, "SET"), "COMSPEC=C:\\COMMAND.COM\n");
}

TEST(Programs, AShellStartedFromTheShellReturnsToItOnExit) {
  testpc::Machine m;
  // The inner interpreter is found like any other program, so it needs a file on the drive.
  m.write_file("C:\\COMMAND.COM", testpc::read_host_file(testpc::bin_dir() + "/command"));
  testpc::Run run = session(m, {"SET X=outer", "COMMAND", "SET X=inner", "EXIT", "SET", "EXIT"});
  EXPECT_EQ(run.status, 0);
  // The first EXIT ends the inner interpreter, and the lines after it go to the outer one again.
  EXPECT_EQ(run.of("exit").size(), 2u);
  EXPECT_EQ(run.of("spawn_end").size(), 1u);
  EXPECT_EQ(commands_of(run).back(), "EXIT");
  // The child's change stayed in the child.
  EXPECT_EQ(output_of(run, "SET"), "COMSPEC=C:\\COMMAND.COM\nX=outer\n");
}

// ---- redirection ----------------------------------------------------------------

TEST(Redirection, IntoFilesFromFilesAndThroughPipes) {
  testpc::Machine m;
  m.write_file("C:\\PROBE.EXE", probe_binary());
  m.write_file("C:\\W\\A.TXT", "a");
  m.write_file("C:\\W\\B.TXT", "b");
  m.write_file("C:\\YES.TXT", "y\r\n");
  // The two answers differ in their case: YES.TXT gives a small y, the pipe a capital Y, so the
  // screen check below can tell the second DEL from the first. That DEL finds \W already empty and
  // asks all the same.
  testpc::Run run = session(m, {"ECHO one > OUT.TXT", "ECHO two>>OUT.TXT", "PROBE name > P.TXT", "DIR /B \\W > D.TXT",
                                "DEL \\W\\*.* < YES.TXT", "ECHO Y | DEL \\W", "TYPE OUT.TXT | TYPE", "EXIT"});
  // ECHO keeps the blank before ">" as part of its text, so the first line is "one " with a blank
  // behind it. "two>>" has none. The files get CR LF line ends.
  EXPECT_EQ(m.read_file("C:\\OUT.TXT"), "one \r\ntwo\r\n");
  EXPECT_EQ(m.read_file("C:\\P.TXT"), "(C:\\PROBE.EXE)");
  EXPECT_EQ(m.read_file("C:\\D.TXT"), "A.TXT\r\nB.TXT\r\n");
  EXPECT_FALSE(m.exists("C:\\W\\A.TXT"));
  // Nothing of the redirected commands reached the screen.
  for (const char* text : {"(C:\\PROBE.EXE)", "B.TXT"}) EXPECT_FALSE(screen_shows(run.screen, text)) << text;
  // Only the start of each row is checked, because the typed command "ECHO one > OUT.TXT" is on
  // the screen and contains the word.
  for (int r = 1; r <= 25; ++r) EXPECT_NE(run.screen.row(r).rfind("one", 0), 0u) << r;
  // The question of DEL at the pipe's end is on the screen, its answer from the pipe.
  EXPECT_TRUE(screen_shows(run.screen, "Are you sure (Y/N)?Y"));
  EXPECT_TRUE(screen_shows(run.screen, "C:\\>TYPE OUT.TXT | TYPE"));
  // The pipe's temporary files are gone.
  for (const auto& e : fs::directory_iterator(m.host_path("C:\\")))
    EXPECT_EQ(e.path().filename().string().find("PIPE"), std::string::npos) << e.path();
}

TEST(Redirection, ProgramsReadStandardInputFromAFileAPipeOrTheKeyboard) {
  testpc::Machine m;
  m.write_file("C:\\PROBE.EXE", probe_binary());
  m.write_file("C:\\IN.TXT", "first\r\nsecond\r\n\x1a" "after the end\r\n");
  // From a file (its text ends at Ctrl+Z), from a pipe, inherited by a program
  // the program starts, a missing file; then the keyboard again: the typed
  // line is echoed, Backspace takes a character back, Esc the whole line.
  testpc::Run run = m.run("command", typed({"PROBE input 3 < IN.TXT > P1.TXT", "ECHO piped | PROBE input 2 > P2.TXT",
                                            "PROBE spawn PROBE.EXE input 1 < IN.TXT > P3.TXT", "PROBE input 1 < NO.TXT",
                                            "PROBE input 1"}) +
                                         "{wait}nope{Esc}abX{BS}c{Enter}{wait}EXIT{Enter}");
  EXPECT_EQ(run.status, 0);
  // The third read reports the end although more text follows in the file, because Ctrl+Z comes
  // first.
  EXPECT_EQ(m.read_file("C:\\P1.TXT"), "|first||second||EOF|");
  EXPECT_EQ(m.read_file("C:\\P2.TXT"), "|piped ||EOF|");
  EXPECT_EQ(m.read_file("C:\\P3.TXT"), "|first|{0}");
  EXPECT_EQ(output_of(run, "PROBE input 1 < NO.TXT"), "File not found\n");
  EXPECT_EQ(output_of(run, "PROBE input 1"), "|abc|\n") << run.stdout_text;
  EXPECT_TRUE(screen_shows(run.screen, "nope\\"));
  EXPECT_TRUE(screen_shows(run.screen, "abc"));
}

// ---- batch files ----------------------------------------------------------------

TEST(Batch, ParametersGotoIfForCallAndShift) {
  testpc::Machine m;
  m.write_file("C:\\F\\ONE.TXT", "");
  m.write_file("C:\\F\\TWO.TXT", "");
  m.write_file("C:\\MAIN.BAT",
               "@ECHO OFF\r\n"
               "ECHO %0 got %1 and %2\r\n"
               "IF \"%1\"==\"go\" GOTO jump\r\n"
               "ECHO not here\r\n"
               ":jump\r\n"
               "IF EXIST \\F\\ONE.TXT ECHO one exists\r\n"
               "IF NOT EXIST \\F\\NONE.TXT ECHO none missing\r\n"
               "FOR %%V IN (red green) DO ECHO colour %%V\r\n"
               "FOR %%F IN (\\F\\*.TXT) DO ECHO file %%F\r\n"
               "CALL SUB.BAT x\r\n"
               "ECHO back in %0 with %PATH%\r\n"
               "SHIFT\r\n"
               "ECHO shifted %1\r\n"
               "GOTO nowhere\r\n"
               "ECHO after the missing label\r\n");
  m.write_file("C:\\SUB.BAT", "@ECHO in sub with %1\r\n@PATH C:\\BIN\r\n");
  testpc::Run run = session(m, {"MAIN go second", "EXIT"});
  // GOTO jump skips "not here". The PATH that SUB.BAT sets is still there after CALL returns,
  // since both run in the same interpreter. SHIFT moves "second" from %2 to %1. The missing label
  // ends the batch file, so its last ECHO is not reached.
  EXPECT_EQ(output_of(run, "MAIN go second"),
            "MAIN got go and second\n"
            "one exists\n"
            "none missing\n"
            "colour red\n"
            "colour green\n"
            "file \\F\\ONE.TXT\n"
            "file \\F\\TWO.TXT\n"
            "in sub with x\n"
            "back in MAIN with C:\\BIN\n"
            "shifted second\n"
            "Label not found\n");
  // Each line of the batch file is traced with it.
  bool traced = false;
  // The event holds the line without its "@", although the file has it.
  for (const auto& e : run.of("command")) traced |= e.str("batch") == "C:\\SUB.BAT" && e.str("line") == "PATH C:\\BIN";
  EXPECT_TRUE(traced);
}

TEST(Batch, ARedirectedBatchFileKeepsItsFileAcrossCd) {
  testpc::Machine m;
  m.make_dir("C:\\SUB");
  m.write_file("C:\\B.BAT", "@ECHO one\r\n@CD SUB\r\n@ECHO two > INNER.TXT\r\n@ECHO three\r\n");
  testpc::Run run = session(m, {"B > OUT.TXT", "EXIT"});
  // "three" is written after CD SUB and still goes to the OUT.TXT in the root. The line with a
  // redirection of its own leaves that file alone, and its INNER.TXT lands in the new current
  // directory.
  EXPECT_EQ(m.read_file("C:\\OUT.TXT"), "one\r\nthree\r\n");
  EXPECT_EQ(m.read_file("C:\\SUB\\INNER.TXT"), "two \r\n");
}

TEST(Batch, TheDistributionsBatchFileRuns) {
  testpc::Machine m;
  m.write_file("C:\\DIST\\KWEVON.BAT", testpc::read_host_file(testpc::bin_dir() + "/../dist/kwevon.bat"));
  m.set("dos.cwd=C:\\DIST");
  testpc::Run run = session(m, {"KWEVON", "EXIT"});
  EXPECT_EQ(output_of(run, "KWEVON"), "TRELMO version 4.1\n");
}

TEST(Batch, EchoShowsLinesWithThePromptUnlessOffOrAt) {
  testpc::Machine m;
  m.write_file("C:\\E.BAT", "REM shown\r\n@REM hidden\r\nECHO OFF\r\nREM not shown\r\nECHO\r\n");
  testpc::Run run = session(m, {"E", "ECHO", "EXIT"});
  // The line ECHO OFF is itself shown, as it is echoed before it takes effect. The REM behind it
  // is not, and ECHO alone reports the state.
  EXPECT_NE(run.stdout_text.find("C:\\>E\n\nC:\\>REM shown\n\nC:\\>ECHO OFF\nECHO is off\n\nC:\\>ECHO\n"),
            std::string::npos)
      << run.stdout_text;
  // After the batch file the prompt echoes again.
  EXPECT_EQ(output_of(run, "ECHO"), "ECHO is on\n");
}

TEST(Batch, ABatchFileThatCallsItselfWithoutEndStopsWithAMessage) {
  testpc::Machine m;
  m.write_file("C:\\SELF.BAT", "@CALL SELF\r\n");
  testpc::Run run = session(m, {"SELF", "ECHO still here", "EXIT"});
  EXPECT_EQ(run.status, 0);
  // The message appears once, not once for each level of the nested calls, and the prompt takes
  // commands again afterwards.
  EXPECT_EQ(output_of(run, "SELF"), "Insufficient memory\n");
  EXPECT_EQ(output_of(run, "ECHO still here"), "still here\n");
}

TEST(Batch, AnOverlongLineIsCutNotSplit) {
  testpc::Machine m;
  std::string tail(200, 'x');
  // "@ECHO " and 121 letters make exactly 127 characters, so the cut falls right before "DEL". If
  // the rest were read as a line of its own, it would begin with that word. The last line has no
  // line end and must run all the same.
  m.write_file("C:\\LONG.BAT", "@ECHO " + std::string(121, 'a') + "DEL" + tail + "\r\n@ECHO end");
  testpc::Run run = session(m, {"LONG", "EXIT"});
  EXPECT_EQ(output_of(run, "LONG"), std::string(121, 'a') + "\nend\n");
}

TEST(Batch, CtrlCAtPauseAsksToEndTheBatchJob) {
  testpc::Machine m;
  m.write_file("C:\\P.BAT", "@PAUSE\r\n@ECHO after\r\n");
  testpc::Run run = m.run("command", "P{Enter}{wait}\x03{wait}n{wait}P{Enter}{wait}\x03{wait}y{wait}EXIT{Enter}");
  EXPECT_EQ(run.status, 0);
  // The answer n goes on with the line behind PAUSE, so "after" is printed; with y, below, the
  // prompt follows at once.
  EXPECT_NE(run.stdout_text.find("Press any key to continue . . .^C\nTerminate batch job (Y/N)? n\nafter\n"),
            std::string::npos)
      << run.stdout_text;
  EXPECT_NE(run.stdout_text.find("^C\nTerminate batch job (Y/N)? y\n\nC:\\>EXIT"), std::string::npos)
      << run.stdout_text;
}

TEST(Batch, CtrlCBreaksAnEndlessLoop) {
  testpc::Machine m;
  m.write_file("C:\\LOOP.BAT", "@ECHO OFF\r\n:again\r\nGOTO again\r\n");
  // No {wait} stands before Ctrl+C, because the loop reads no key and such a wait would not end.
  // The y waits, since the question does read one.
  testpc::Run run = m.run("command", "LOOP{Enter}\x03{wait}y{wait}EXIT{Enter}");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.stdout_text.find("Terminate batch job (Y/N)? y\n"), std::string::npos) << run.stdout_text;
  EXPECT_EQ(commands_of(run).back(), "EXIT");
}

// ---- the boot -------------------------------------------------------------------

std::string boot_keys_trace(testpc::Machine& m, const std::string& keys, const std::vector<std::string>& sets,
                            testpc::Run& run) {
  // Starts dospc without naming a program, so that the machine boots, and rebuilds `run` from the
  // trace. Only the status, the events and stdout_text are filled in. Both files keep the same
  // names, so each boot on a machine replaces those of the one before, while its drive carries
  // over.
  std::string trace = m.dir() + "/shell-boot.jsonl";
  std::string screen = m.dir() + "/shell-boot.txt";
  std::string cmd = testpc::shell_quote(testpc::bin_dir() + "/dospc") + " --headless --machine " +
                    testpc::shell_quote(m.dir()) + " --keys " + testpc::shell_quote(keys) + " --trace " +
                    testpc::shell_quote(trace) + " --screen " + testpc::shell_quote(screen);
  for (const auto& s : sets) cmd += " --set " + testpc::shell_quote(s);
  auto [status, out] = testpc::shell(cmd + " </dev/null");
  // Callers pass the same Run to one boot after another; without this reset the events would pile
  // up.
  run = testpc::Run{};
  run.status = status;
  std::string text = testpc::read_host_file(trace);
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    // A last line without a newline ends at the end of the text; start then passes the size and
    // the loop stops.
    if (nl == std::string::npos) nl = text.size();
    testpc::Event e;
    e.json = text.substr(start, nl - start);
    size_t ev = e.json.find("\"ev\":\"");
    // The 6 is the length of "ev":" with its quotes. Only the name is taken out here; the other
    // fields are looked up in the JSON later, and the event's time `t` is not filled in.
    if (ev != std::string::npos) e.ev = e.json.substr(ev + 6, e.json.find('"', ev + 6) - ev - 6);
    run.events.push_back(e);
    start = nl + 1;
  }
  // This relies on the event names set in the loop above. The output is spread over many events
  // and is joined in their order.
  for (const auto& e : run.of("stdout")) run.stdout_text += e.str("text");
  return out;
}

TEST(Boot, WithoutAProgramTheMachineBootsIntoThePromptAndRunsAutoexec) {
  testpc::Machine m;
  m.write_file("C:\\CONFIG.SYS", "SWITCHES=/F\r\nFILES=30\r\n");
  m.write_file("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nPROMPT $N$G\r\nSET BOOTED=yes\r\nECHO Ready.\r\n");
  testpc::Run run;
  std::string out = boot_keys_trace(m, typed({"SET", "EXIT"}), {}, run);
  EXPECT_EQ(out, "");
  EXPECT_EQ(run.status, 0);
  // The boot put the interpreter on the drive.
  EXPECT_EQ(m.read_file("C:\\COMMAND.COM"), testpc::read_host_file(testpc::bin_dir() + "/command"));
  ASSERT_FALSE(run.of("start").empty());
  EXPECT_EQ(run.of("start")[0].str("program"), "COMMAND.COM");
  // The prompt is C> because AUTOEXEC.BAT set it, and its variables live on at the prompt: the
  // batch file runs in the interpreter that then takes the typed lines.
  EXPECT_NE(run.stdout_text.find("Ready.\nC>SET\nCOMSPEC=C:\\COMMAND.COM\nPROMPT=$N$G\nBOOTED=yes\n\nC>EXIT\n"),
            std::string::npos)
      << run.stdout_text;
  auto screens = run.key_wait_screens();
  ASSERT_FALSE(screens.empty());
  EXPECT_TRUE(screen_shows(screens[0], "Ready."));
}

TEST(Boot, TheShellLineNamesTheInterpreterAndTheSettingKeepsTheOldEnd) {
  testpc::Machine m;
  m.write_file("C:\\CONFIG.SYS", "SWITCHES=/F\r\nSHELL=C:\\DOS\\MYSHELL.COM /P\r\n");
  testpc::Run run;
  boot_keys_trace(m, "", {}, run);
  EXPECT_EQ(run.status, 0);
  // A missing interpreter is reported with the number of its line in CONFIG.SYS, here the second,
  // and the boot still ends with status 0.
  ASSERT_EQ(run.of("boot_missing").size(), 1u);
  EXPECT_EQ(run.of("boot_missing")[0].str("program"), "C:\\DOS\\MYSHELL.COM");
  EXPECT_EQ(run.of("boot_missing")[0].num("line"), 2);

  m.write_file("C:\\CONFIG.SYS", "SWITCHES=/F\r\n");
  boot_keys_trace(m, "", {"boot.shell=none"}, run);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.of("start").empty());
  // Neither boot put the interpreter on the drive: the first was told to use another one, the
  // second to use none.
  EXPECT_FALSE(m.exists("C:\\COMMAND.COM"));
}

// ---- the suite at the prompt ------------------------------------------------------

// The README's path, typed at the prompt: the installer from C:\DIST (the
// manual first, then the installation and its restart), the boot that
// records the password, the changer in C:\TRELMO4, and the boot that
// refuses the old password.
TEST(SuiteAtThePrompt, InstallChangeThePasswordAndBootAgain) {
  std::string dist = testpc::bin_dir() + "/../dist";
  ASSERT_TRUE(fs::exists(dist + "/install.exe")) << "the build makes the distribution";
  testpc::Machine m;
  for (const auto& e : fs::directory_iterator(dist))
    m.write_file("C:\\DIST\\" + e.path().filename().string(), testpc::read_host_file(e.path().string()));
  m.write_file("C:\\CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n");

  testpc::Run run;
  // The first INSTALL is left with Esc and returns to the prompt; the second is carried through.
  // No EXIT is typed, because the restart ends the run.
  boot_keys_trace(m, typed({"CD \\DIST", "INSTALL"}) + "{wait}x{wait}x{wait}{Esc}{wait}" + typed({"INSTALL"}) +
                         "{wait}x{wait}x{wait}x",
                  {}, run);
  EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
  EXPECT_EQ(commands_of(run), (std::vector<std::string>{"CD \\DIST", "INSTALL", "INSTALL"}));
  EXPECT_TRUE(m.exists("C:\\TRELMO4\\kivret4.exe"));

  // The second boot uses the same drive. The password is typed twice to record it, and after the
  // prompt appears the changer asks for the old one once and the new one twice.
  boot_keys_trace(m,
                  "{wait}abc123{wait}abc123{wait}x{wait}" + typed({"CD \\TRELMO4", "KIVRET4"}) +
                      "{wait}abc123{wait}new456{wait}new456{wait}{Enter}{wait}" + typed({"EXIT"}),
                  {}, run);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> started;
  for (const auto& e : run.of("start")) started.push_back(e.str("program"));
  // The first two programs come from the boot, started by what the installer wrote, and run before
  // the interpreter; only KIVRET4 was typed.
  EXPECT_EQ(started, (std::vector<std::string>{"BOSTAR4.EXE", "LUMVEX4.EXE", "COMMAND.COM", "KIVRET4.EXE"}));
  bool prompt_seen = false;
  for (const auto& s : run.key_wait_screens()) prompt_seen |= screen_shows(s, "C:\\TRELMO4>");
  EXPECT_TRUE(prompt_seen);
  ASSERT_FALSE(run.of("spawn_end").empty());
  EXPECT_EQ(run.of("spawn_end").back().num("code"), 0);

  // The old password is typed first and the new one second, so both answers are seen in a single
  // boot. boot.shell=none lets it end without a prompt.
  boot_keys_trace(m, "{wait}abc123{wait}new456{wait}x", {"boot.shell=none", "display.adapter=cga"}, run);
  EXPECT_EQ(run.status, 0);
  // The two messages appear at different key waits, so the screens are gone through one by one and
  // each finding is kept.
  bool refused = false, welcomed = false;
  for (const auto& s : run.key_wait_screens()) {
    refused |= screen_shows(s, "Wrong password. Try again.");
    welcomed |= screen_shows(s, "Welcome! Access granted by TRELMO 4.1.");
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(welcomed);
}

}  // namespace
