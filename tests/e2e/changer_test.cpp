// The password changer end to end: its checks of the controller file, the
// current-password check, recording with verification, the store, and
// every ending with its texts and exit code.
#include <gtest/gtest.h>

#include "tests/e2e/changer_fixture.h"

namespace changer_test {
namespace {

using testpc::Machine;

// The whole successful session against a record of "secret": current password, new password, the
// same again, Enter, which makes 19 keys. Each {wait} holds the next keys back until the program
// waits for one; keys sent earlier count as typed ahead and may be dropped.
const char* const kFullFlow = "{wait}secret{wait}abcdef{wait}abcdef{wait}{Enter}";

// Counts every key the program took, including those it discards unread by the user. A function
// key counts twice, since it arrives as two keys.
int key_count(const testpc::Run& run) { return (int)run.of("key").size(); }

// ---- the controller file before any key -------------------------------

TEST(ChangerStart, MissingControllerPrintsTheComponentTextsAndCreatesNothing) {
  struct Case {
    const char* name;
    bool make_dir;
  };
  for (const Case& c : {Case{"no install directory", false}, Case{"empty install directory", true}}) {
    SCOPED_TRACE(c.name);
    Machine m;
    if (c.make_dir) m.make_dir("C:\\TRELMO4");
    testpc::Run run = m.run("kivret4", "abc");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stdout_text, kComponentTexts);
    EXPECT_EQ(key_count(run), 0);
    // The directory must exist afterwards only if the test made it, so the program may not create
    // it on the way to its error texts.
    EXPECT_EQ(m.exists("C:\\TRELMO4"), c.make_dir);
    EXPECT_FALSE(m.exists(kController));
    // Every cell of the 80 by 25 screen must still have attribute 0x07, so a screen drawn in
    // colour before the check would fail. ASSERT leaves the test at the first differing cell
    // instead of reporting up to 2000 of them.
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) ASSERT_EQ(run.screen.attr_at(col, r), 0x07) << col << "," << r;
  }
}

// The size repair cannot open the file for writing: the not-found texts,
// code 1, and the file as it was.
TEST(ChangerStart, ControllerThatCannotBeOpenedForWriting) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: a directory in its place
    bool read_only;
    const char* fault;
  };
  const Case cases[] = {
      {"read-only", controller("secret"), true, ""},
      {"read-only and short", "short", true, ""},
      {"directory", "", false, ""},
      {"open fails", controller("secret"), false, "open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    // Empty bytes select the directory case, so this table cannot describe an empty file;
    // SizeRepairComesBeforeTheRead covers that one.
    if (c.bytes.empty())
      m.make_dir(kController);
    else
      m.write_file(kController, c.bytes);
    if (c.read_only) m.attrib(kController, "+R");
    if (*c.fault) m.set(std::string("faults.op=") + c.fault);
    testpc::Run run = m.run("kivret4", "secret");
    // Code 1 here, while a missing controller ends with code 0: the two endings differ in exit
    // code as well as in texts.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stdout_text, kNotFoundTexts);
    EXPECT_EQ(key_count(run), 0);
    // A directory has no bytes to compare. For the read-only file "short", the comparison shows
    // that it was not extended to 9999 bytes.
    if (!c.bytes.empty()) {
      EXPECT_EQ(m.read_file(kController), c.bytes);
    }
  }
}

// Failures after the file opened for the size repair.
TEST(ChangerStart, FailuresBeforeAnyKey) {
  struct Case {
    const char* name;
    const char* op;
    // Which call of the operation fails, counted from 1 over the whole run, so the number depends
    // on the order in which the program opens and seeks.
    int at;
    int status;
    const std::string& texts;
  };
  const Case cases[] = {
      {"set size", "size", 1, 1, kSizeTexts},
      // open #1 is the size repair, #2 the read
      {"open for the read", "open", 2, 0, kReadSeekTexts},
      {"seek before the read", "seek", 1, 0, kReadSeekTexts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    // Four bytes too many, 10003 in all, so that the size repair has something to cut.
    m.write_file(kController, controller("secret") + "tail");
    m.set(std::string("faults.op=") + c.op);
    m.set("faults.at=" + std::to_string(c.at));
    testpc::Run run = m.run("kivret4", kFullFlow);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.stdout_text, c.texts);
    EXPECT_EQ(key_count(run), 0);
    // The script offers a complete valid session, so an empty list shows that the program ended
    // before it ever waited for a key.
    EXPECT_TRUE(run.key_wait_screens().empty());
  }
}

// The offered keys match the record on disk. A program that went on with an unread buffer would
// wait for keys or end with other texts, and either one fails here.
TEST(ChangerStart, FailedRecordReadIsReportedNotGuessed) {
  Machine m;
  m.write_file(kController, controller("secret"));
  m.set("faults.op=read");
  testpc::Run run = m.run("kivret4", kFullFlow);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.stdout_text,
            "\nAn Error has occured reading file.\nPASSWORD READING HAS FAILED."
            "\nYou may try again, or contact the author.\nProgram aborted!");
  EXPECT_EQ(key_count(run), 0);
}

// The file is cut or extended to 9999 bytes before the record is read, so
// the record is whatever lies at 9993..9998 afterwards.
TEST(ChangerStart, SizeRepairComesBeforeTheRead) {
  struct Case {
    const char* name;
    std::string bytes;
    // {#0} supplies two zero keys, as the extended keys do, so three of them match a record of six
    // zero bytes and "ab{#0}{#0}" matches two letters and four zeros.
    const char* keys;  // the record as it reads after the repair
  };
  std::string zeros_at_end = controller_body(9993) + stored("ab");  // 9995 bytes
  const Case cases[] = {
      {"empty", "", "{#0}{#0}{#0}"},
      {"short", controller_body(100), "{#0}{#0}{#0}"},
      {"record missing", controller_body(9993), "{#0}{#0}{#0}"},
      {"record half there", zeros_at_end, "ab{#0}{#0}"},
      {"one byte too long", controller("Pw!d 9") + "x", "Pw!d 9"},
      {"twice as long", controller("Pw!d 9") + controller("other1"), "Pw!d 9"},
      {"far too long", controller("Pw!d 9") + std::string(200000, 'z'), "Pw!d 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.write_file(kController, c.bytes);
    // Escape at the recording screen ends the run before anything is stored, so any difference in
    // the file afterwards comes from the size repair alone.
    testpc::Run run = m.run("kivret4", std::string("{wait}") + c.keys + "{wait}{Esc}");
    EXPECT_EQ(run.status, 0);
    // the recording screen came: the six keys matched
    EXPECT_EQ(run.key_wait_screens().size(), 2u);
    EXPECT_EQ(run.stdout_text, kEscapeTexts);
    // The expected file is built the same way for short and long input: substr cuts a longer one
    // and leaves a shorter one whole, then resize pads with zero bytes. 100 bytes gain 9899 zeros;
    // 10000 bytes lose one.
    std::string want = c.bytes.substr(0, 9999);
    want.resize(9999, '\0');
    EXPECT_EQ(m.read_file(kController), want);
  }
}

TEST(ChangerStart, RecordBytesOutsideThePrintableRangeCompareAsTheyAre) {
  Machine m;
  // Five raw bytes and one stored letter fill the six record places. The raw bytes skip stored(),
  // because the keys with those same codes must match them directly.
  m.write_file(kController, controller_body(9993) + std::string("\xC8\x01\x1F\x80\xFF", 5) + stored("A"));
  testpc::Run run = m.run("kivret4", "{wait}{#200}{#1}{#31}{#128}{#255}A{wait}{Esc}");
  EXPECT_EQ(run.status, 0);
  // ASSERT rather than EXPECT, since the next line indexes the second screen and would read past
  // the end if the keys had been refused.
  ASSERT_EQ(run.key_wait_screens().size(), 2u);
  EXPECT_EQ(run.key_wait_screens()[1].cells(16, 8, 48), "   TYPE YOUR NEW PASSWORD BELOW (6 characters)  ");
}

// The controller is named by its absolute path: whatever the current drive
// and directory, and whatever file of the same name lies there, the one in
// C:\TRELMO4 is read and stored.
TEST(ChangerStart, TheCurrentDirectoryDoesNotMatter) {
  struct Case {
    const char* cwd;
    const char* decoy;  // a controller of the same name in the current directory
  };
  // One decoy sits in another directory of the same drive, the other in the same directory of
  // another drive, so neither a relative path nor one without a drive letter would pass.
  const Case cases[] = {
      {"C:\\DIST", "C:\\DIST\\GREMP4.EXE"},
      {"D:\\TRELMO4", "D:\\TRELMO4\\GREMP4.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cwd);
    Machine m;
    m.write_file(kController, controller("secret"));
    // The decoy has a different password: if it were read, "secret" would be refused, and if it
    // were written, the last check would see it.
    m.write_file(c.decoy, controller("decoy1"));
    m.set(std::string("dos.cwd=") + c.cwd);
    testpc::Run run = m.run("kivret4", "{wait}secret{wait}abcdef{wait}abcdef{wait}{Enter}");
    EXPECT_EQ(run.status, 0) << run.launcher_stderr;
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(m.read_file(kController).substr(9993), stored("abcdef"));
    EXPECT_EQ(m.read_file(c.decoy), controller("decoy1"));
  }
}

// ---- no password recorded, current password ----------------------------

TEST(ChangerCurrent, SixBlanksMeanNotRecordedAndNoKeyIsRead) {
  Machine m;
  std::string bytes = controller("      ");
  // Checks the premise of the test: a blank is stored as 0x7F, not as a space, so the program has
  // to recognise six such bytes.
  ASSERT_EQ(bytes.substr(9993), std::string(6, '\x7F'));
  m.write_file(kController, bytes);
  // These keys come without {wait} and are there from the start, yet none may be taken.
  testpc::Run run = m.run("kivret4", "secret");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(key_count(run), 0);
  EXPECT_TRUE(run.key_wait_screens().empty());
  EXPECT_EQ(run.stdout_text, "");
  // The message is looked for on the screen because standard output stays empty in this ending.
  EXPECT_EQ(run.screen.row(1).substr(0, 39), "You have not recorded any password yet.");
  EXPECT_EQ(m.read_file(kController), bytes);
}

// Only a record of six blanks means "not recorded". One other character among five blanks makes it
// an ordinary password, and typing it leads to the recording screen.
TEST(ChangerCurrent, FiveBlanksAreAPassword) {
  Machine m;
  m.write_file(kController, controller("  x   "));
  testpc::Run run = m.run("kivret4", "{wait}  x   {wait}{Esc}");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.key_wait_screens().size(), 2u);
  EXPECT_EQ(run.key_wait_screens()[1].cells(18, 6, 5), "■ REC");
}

// One wrong key anywhere: all six keys are still read, then the panel.
TEST(ChangerCurrent, OneWrongKeyAtAnyPositionGivesThePanel) {
  struct Case {
    const char* keys;
    const char* why;
    int keys_read;  // six, the one that ends the panel, and any discarded
  };
  // In the first case six keys are read and q ends the panel, which gives 7. With "secre" the
  // first q becomes the sixth key, the second is dropped, and z ends the panel: 5 + 1 + 1 + 1 = 8.
  const Case cases[] = {
      {"Secret", "case differs at 1", 7},
      {"s{Esc}cret", "Esc at 2 is just a wrong key", 7},
      {"sexret", "wrong at 3", 7},
      {"sec{Enter}et", "Enter at 4", 7},
      {"secr{BS}t", "Backspace at 5", 7},
      {"secreT", "case differs at 6", 7},
      {"{F1}cret", "a function key is two keys", 7},
      // q is the sixth key, the second q is discarded before the panel
      {"secre", "five right keys, the sixth from the next group", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Machine m;
    m.write_file(kController, controller("secret"));
    testpc::Run run = m.run("kivret4", std::string("{wait}") + c.keys + "{wait}qq{wait}z");
    EXPECT_EQ(run.status, 0);
    std::vector<testpc::Screen> screens = run.key_wait_screens();
    // At least two, not exactly two: the "secre" case waits once more for its sixth key. The panel
    // is therefore taken from the end of the list.
    ASSERT_GE(screens.size(), 2u);
    const testpc::Screen& panel = screens.back();
    EXPECT_EQ(panel.cells(17, 9, 46), "│             INCORRECT PASSWORD!            │");
    EXPECT_EQ(panel.row(25).substr(0, 34), "Press any key to end this session.");
    EXPECT_EQ(run.stdout_text, kIncorrectText);
    EXPECT_EQ(run.screen.row(25), std::string(80, ' '));
    EXPECT_EQ(m.read_file(kController), controller("secret"));
    EXPECT_EQ(key_count(run), c.keys_read);
    EXPECT_EQ(run.of("tone").size(), 0u);
  }
}

// ---- recording ---------------------------------------------------------

TEST(ChangerRecording, StoreChangesTheSixRecordBytesAndNothingElse) {
  // The second password mixes a blank, a digit and punctuation up to ~, and the third is all
  // blanks, which the recording accepts like any other entry.
  for (const std::string& pw : {std::string("abcdef"), std::string("A~ 0z!"), std::string("      ")}) {
    SCOPED_TRACE(pw);
    Machine m;
    m.write_file(kController, controller("secret"));
    testpc::Run run = m.run("kivret4", "{wait}secret{wait}" + pw + "{wait}" + pw + "{wait}{Enter}");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stdout_text, "");
    std::string after = m.read_file(kController);
    ASSERT_EQ(after.size(), 9999u);
    EXPECT_EQ(after.substr(0, 9993), controller_body(9993));
    EXPECT_EQ(after.substr(9993), stored(pw));
  }
}

// Recording six blanks removes the password: the second run, on the same machine and so the same
// file, stops with the notice and takes no key.
TEST(ChangerRecording, SixBlanksStoredMeanNotRecordedOnTheNextRun) {
  Machine m;
  m.write_file(kController, controller("secret"));
  testpc::Run first = m.run("kivret4", "{wait}secret{wait}      {wait}      {wait}{Enter}");
  EXPECT_EQ(first.status, 0);
  testpc::Run second = m.run("kivret4", "{wait}      ");
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(key_count(second), 0);
  EXPECT_EQ(second.screen.row(1).substr(0, 39), "You have not recorded any password yet.");
}

TEST(ChangerRecording, NewPasswordOpensTheNextRun) {
  Machine m;
  m.write_file(kController, controller("secret"));
  ASSERT_EQ(m.run("kivret4", "{wait}secret{wait}Nu-pw7{wait}Nu-pw7{wait}{Enter}").status, 0);
  // The refused run must leave the new record alone, because the next run still has to open with
  // it.
  testpc::Run old_one = m.run("kivret4", "{wait}secret{wait}z");
  EXPECT_EQ(old_one.stdout_text, kIncorrectText);
  testpc::Run new_one = m.run("kivret4", "{wait}Nu-pw7{wait}{Esc}");
  EXPECT_EQ(new_one.stdout_text, kEscapeTexts);
}

// The GOOD line, a 200 ms pause, then one pause per byte with its » after
// it: seven waits of 200 ms, 200 ms apart, and nothing else in between.
TEST(ChangerRecording, StorePausesTwoHundredMillisecondsPerByte) {
  Machine m;
  m.write_file(kController, controller("secret"));
  testpc::Run run = m.run("kivret4", kFullFlow);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> kinds;
  std::vector<long long> waits;
  int keys = 0;
  for (const testpc::Event& e : run.events) {
    if (e.ev == "key") ++keys;
    // 18 keys are 6 current, 6 new and 6 for verification. The test on "key" also skips the event
    // of the 18th key itself, and Enter raises the count to 19, which closes the window.
    if (keys != 18 || e.ev == "key") continue;  // between the last verification key and Enter
    kinds.push_back(e.ev);
    if (e.ev == "wait") {
      EXPECT_EQ(e.num("ms"), 200);
      waits.push_back(e.t);
    }
  }
  // The full list is compared, so any other event among the pauses, such as a tone, fails the test
  // too.
  EXPECT_EQ(kinds, (std::vector<std::string>{"wait", "wait", "wait", "wait", "wait", "wait", "wait",
                                             "key_wait"}));
  ASSERT_EQ(waits.size(), 7u);
  // Equal gaps of exactly 200 show that no time passes between the pauses: the seventh starts 1200
  // ms after the first.
  for (size_t i = 1; i < waits.size(); ++i) EXPECT_EQ(waits[i] - waits[i - 1], 200);
  testpc::Screen success = run.key_wait_screens().back();
  // Seven cells are read for six marks; the blank at the end proves there is no seventh mark.
  EXPECT_EQ(success.cells(1, 3, 7), "»»»»»» ");
}

TEST(ChangerRecording, EscapeLeavesTheFileByteIdentical) {
  struct Case {
    const char* keys;
    const char* why;
    size_t tones;
  };
  // The mismatch case goes through both entries again before Escape at the last key. In the Tab
  // case the refused key sounds the only tone and the entry waits afresh, so Escape comes as a
  // first key.
  const Case cases[] = {
      {"{wait}{Esc}", "first recording key", 0},
      {"{wait}abc{Esc}", "fourth recording key", 0},
      {"{wait}abcdef{wait}{Esc}", "first verification key", 0},
      {"{wait}abcdef{wait}abcde{Esc}", "sixth verification key", 0},
      {"{wait}abcdef{wait}abcdeX{wait}z{wait}abcdef{wait}abcde{Esc}", "sixth key after a mismatch", 0},
      {"{wait}ab{Tab}{wait}{Esc}", "after a refused key", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Machine m;
    // The file that must stay identical is the one after the size repair, so the expected content
    // below lacks these six bytes.
    std::string bytes = controller("secret") + "beyond";  // cut to 9999 first
    m.write_file(kController, bytes);
    testpc::Run run = m.run("kivret4", std::string("{wait}secret") + c.keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stdout_text, kEscapeTexts);
    EXPECT_EQ(m.read_file(kController), controller("secret"));
    EXPECT_EQ(run.of("tone").size(), c.tones);
    EXPECT_TRUE(run.screen.row(2).rfind("You have pressed Escape", 0) == 0);
  }
}

TEST(ChangerRecording, MismatchRetypesBothEntries) {
  struct Case {
    const char* second_entry;
    const char* why;
  };
  // Each entry supplies six keys. Tab, which is refused with a tone while recording, is taken here
  // as a wrong key, hence the check for no tones below.
  const Case cases[] = {
      {"abcdeg", "last key differs"},
      {"Abcdef", "case differs"},
      {"abc{Tab}ef", "a control key is taken while verifying"},
      {"{F1}cdef", "a function key is two keys while verifying"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Machine m;
    m.write_file(kController, controller("secret"));
    testpc::Run run = m.run("kivret4", std::string("{wait}secret{wait}abcdef{wait}") + c.second_entry +
                                           "{wait}z{wait}uvwxyz{wait}uvwxyz{wait}{Enter}");
    EXPECT_EQ(run.status, 0);
    std::vector<testpc::Screen> screens = run.key_wait_screens();
    // The seven screens are change, recording, verification, mismatch notice, recording,
    // verification and success. Index 4 being the recording screen shows that the new password is
    // asked for again, not just its verification.
    ASSERT_EQ(screens.size(), 7u);
    EXPECT_EQ(screens[3].cells(15, 15, 47), "OOPS! First and second passwords did not match.");
    EXPECT_EQ(screens[4].cells(18, 6, 5), "■ REC");
    EXPECT_EQ(m.read_file(kController).substr(9993), stored("uvwxyz"));
    EXPECT_EQ(run.of("tone").size(), 0u);
  }
}

// Keys typed ahead are dropped before the entry screens and the panel, and
// kept at the mismatch notice and at the end of the success screen.
TEST(ChangerRecording, TypedAheadKeys) {
  struct Case {
    const char* why;
    const char* record;
    const char* keys;
    std::vector<std::string> waits;  // the screens waited on, by a cell that tells them apart
    std::string stored_after;
  };
  // Names a screen by text at fixed cells. The last line is the fallback and returns the eight
  // cells of the heading, so "■ REC" appears in the tables padded with three blanks.
  auto label = [](const testpc::Screen& s) {
    if (s.cells(17, 9, 46).find("INCORRECT") != std::string::npos) return std::string("panel");
    if (s.cells(15, 15, 5) == "OOPS!") return std::string("mismatch");
    if (s.cells(2, 2, 5) == "GOOD!") return std::string("success");
    return s.cells(18, 6, 8);
  };
  // A kept key leaves no trace in the list: the z after "abcdeX" answers the mismatch notice at
  // once, so no "mismatch" is waited on, and an early Enter likewise hides "success". Dropped keys
  // show the opposite, as the screen is still waited on and needs a key of its own.
  const Case cases[] = {
      {"before the change screen", "secret", "secret{wait}secret{wait}{Esc}", {"■ CHANGE", "■ REC   "}, ""},
      {"before the recording screen", "secret", "{wait}secretzz{wait}{Esc}", {"■ CHANGE", "■ REC   "}, ""},
      {"before the verification screen", "secret", "{wait}secret{wait}abcdefzz{wait}{Esc}",
       {"■ CHANGE", "■ REC   ", "√ VERIFY"}, ""},
      {"before the panel", "secret", "{wait}secreTzz{wait}q", {"■ CHANGE", "panel"}, ""},
      {"after a refused key", "secret", "{wait}secret{wait}a{Tab}bc{wait}{Esc}", {"■ CHANGE", "■ REC   ", "■ REC   "}, ""},
      {"kept at the mismatch notice", "secret",
       "{wait}secret{wait}abcdef{wait}abcdeXz{wait}ghijkl{wait}ghijkl{wait}{Enter}",
       {"■ CHANGE", "■ REC   ", "√ VERIFY", "■ REC   ", "√ VERIFY", "success"}, "ghijkl"},
      {"kept at the end of the success screen", "secret", "{wait}secret{wait}abcdef{wait}abcdef{Enter}",
       {"■ CHANGE", "■ REC   ", "√ VERIFY"}, "abcdef"},
      {"any key ends the success screen", "secret", "{wait}secret{wait}abcdef{wait}abcdef{wait}q",
       {"■ CHANGE", "■ REC   ", "√ VERIFY", "success"}, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Machine m;
    m.write_file(kController, controller(c.record));
    testpc::Run run = m.run("kivret4", c.keys);
    EXPECT_EQ(run.status, 0) << run.launcher_stderr;
    std::vector<std::string> seen;
    for (const testpc::Screen& s : run.key_wait_screens()) seen.push_back(label(s));
    EXPECT_EQ(seen, c.waits);
    // An empty stored_after marks the runs that end without storing; they are judged by their
    // screens alone.
    if (!c.stored_after.empty()) {
      EXPECT_EQ(m.read_file(kController).substr(9993), stored(c.stored_after));
    }
  }
}

// ---- storing failures ----------------------------------------------------

TEST(ChangerStore, FailuresWhileStoring) {
  struct Case {
    const char* name;
    const char* op;
    int at;
    int error;
    const std::string& texts;
    // False for the failing close: the bytes have been written by then, so the test makes no claim
    // about the file.
    bool record_unchanged;
  };
  // The numbers follow from the calls made earlier in the run. The repair and the read each open
  // and close the file and only the read seeks, so the store has open 3, seek 2 and close 3, while
  // its write is the first.
  const Case cases[] = {
      // open #3 and seek #2 belong to the store (repair, read come first)
      {"open", "open", 3, 5, kStoreSeekTexts, true},
      {"seek", "seek", 2, 5, kStoreSeekTexts, true},
      {"write", "write", 1, 5, kStoreWriteTexts, true},
      {"write, disk full", "write", 1, 28, kStoreWriteTexts, true},
      // close #1 is the size repair's, #2 the read's
      {"close", "close", 3, 5, kStoreWriteTexts, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.write_file(kController, controller("secret"));
    m.set(std::string("faults.op=") + c.op);
    m.set("faults.at=" + std::to_string(c.at));
    m.set("faults.error=" + std::to_string(c.error));
    testpc::Run run = m.run("kivret4", kFullFlow);
    // A failed store still ends with code 0, so only the texts tell it from a success.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stdout_text, c.texts);
    // no success texts, no wait for Enter
    EXPECT_EQ(run.key_wait_screens().size(), 3u);
    if (c.record_unchanged) {
      EXPECT_EQ(m.read_file(kController), controller("secret"));
    }
  }
}

}  // namespace
}  // namespace changer_test
