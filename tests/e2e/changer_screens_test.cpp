// The changer's screens, compared cell by cell with their attributes at
// every key wait, and the screens its endings leave behind.
#include <gtest/gtest.h>

#include "tests/e2e/changer_fixture.h"

namespace changer_test {
namespace {

using testpc::Machine;

// The entry box fills columns 15 to 64 of rows 5 to 14. Its field is the six W cells at columns 36
// to 41 of row 10, straight after the three blinking arrow cells at 33 to 35; tests that overlay
// echoed keys rely on that position. Everything outside the box is '.', never '-', so this art
// matches the same attributes whatever background a comparison passes. Both lists need 25 rows,
// and each attribute row needs exactly 80 characters, while text rows may be shorter and are
// padded.
const Art kChangeScreen = {{
    "",
    "",
    "",
    "",
    "              ╔════════════════════════════════════════════════╗",
    "              ║° ■ CHANGE    ≡Trelmo version 4.1≡             °║",
    "              ║────────────────────────────────────────────────║",
    "              ║   TYPE THE PASSWORD TO ACCESS THIS COMPUTER    ║",
    "              ║                                                ║",
    "              ║                 └─►██████                      ║",
    "              ║                                                ║",
    "              ║────────────────────────────────────────────────║",
    "              ║°   Passwords are exactly 6 characters long    °║",
    "              ╚════════════════════════════════════════════════╝",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
}, {
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "..............ffffffffffffffffffffffffffffffffffffffffffffffffff................",
    "..............fbbLLLLLLLLbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf................",
    "..............ffffffffffffffffffffffffffffffffffffffffffffffffff................",
    "..............ffffffffffffffffffffffffffffffffffffffffffffffffff................",
    "..............ffffffffffffffffffffffffffffffffffffffffffffffffff................",
    "..............ffffffffffffffffffAAAWWWWWWfffffffffffffffffffffff................",
    "..............ffffffffffffffffffffffffffffffffffffffffffffffffff................",
    "..............ffffffffffffffffffffffffffffffffffffffffffffffffff................",
    "..............fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf................",
    "..............ffffffffffffffffffffffffffffffffffffffffffffffffff................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
}};

// The panel covers columns 17 to 62 of rows 7 to 17, so it hides the entry field in row 10 and
// hangs three rows below the box, whose frame still shows at both sides down to row 14. That is
// why the echo of the sixth key has no place in this art. The prompt in row 25 keeps the plain
// 0x07 attribute, unlike the yellow on blue panel.
const Art kIncorrectPanel = {{
    "",
    "",
    "",
    "",
    "              ╔════════════════════════════════════════════════╗",
    "              ║° ■ CHANGE    ≡Trelmo version 4.1≡             °║",
    "              ║─┌────────────────────────────────────────────┐─║",
    "              ║ │ °                                        ° │ ║",
    "              ║ │             INCORRECT PASSWORD!            │ ║",
    "              ║ ├────────────────────────────────────────────┤ ║",
    "              ║ │   You cannot change the existing password  │ ║",
    "              ║─│           without knowing it.              │─║",
    "              ║°├────────────────────────────────────────────┤°║",
    "              ╚═│      ► NO CHANGES MADE TO PASSWORD ◄       │═╝",
    "                ├────────────────────────────────────────────┤",
    "                │ °You may rerun this program and try again° │",
    "                └────────────────────────────────────────────┘",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Press any key to end this session.",
}, {
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "..............ffffffffffffffffffffffffffffffffffffffffffffffffff................",
    "..............fbbLLLLLLLLbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf................",
    "..............ffPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPff................",
    "..............ffPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPff................",
    "..............ffPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPff................",
    "..............ffPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPff................",
    "..............ffPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPff................",
    "..............ffPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPff................",
    "..............fbPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPbf................",
    "..............ffPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPff................",
    "................PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP..................",
    "................PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP..................",
    "................PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP..................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
}};

// Outside the box the cells are '-', because this screen is drawn after a clear in whatever colour
// was current, and the same art is compared under two backgrounds. The Esc hint in row 24 has its
// own white on black, starting at column 2; the blank before it still belongs to the cleared
// background. In row 11 the blue ends one cell before the frame, so the last inner cell is 'f',
// whereas in row 13 the blue reaches the frame.
const Art kRecordingScreen = {{
    "",
    "",
    "",
    "",
    "              ╔════════════════════════════════════════════════╗",
    "              ║° ■ REC       ≡Trelmo version 4.1≡             °║",
    "              ║────────────────────────────────────────────────║",
    "              ║   TYPE YOUR NEW PASSWORD BELOW (6 characters)  ║",
    "              ║                                                ║",
    "              ║                 └─►██████                      ║",
    "              ║     Letters, Digits, Punctuations Allowed      ║",
    "              ║────────────────────────────────────────────────║",
    "              ║°   Passwords are exactly 6 characters long    °║",
    "              ╚════════════════════════════════════════════════╝",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    " Esc aborts recording",
    "",
}, {
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------fbbLLLLLbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffAAAWWWWWWfffffffffffffffffffffff----------------",
    "--------------fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "-wwwwwwwwwwwwwwwwwwww-----------------------------------------------------------",
    "--------------------------------------------------------------------------------",
}};

// The layout is that of the recording screen, with the field again at column 36 of row 10, so the
// same overlay coordinates serve both. The differences are the title, whose blinking part is eight
// cells here and five there, the prompt in row 8, and row 11, which is blank and black on grey
// instead of a blue hint.
const Art kVerificationScreen = {{
    "",
    "",
    "",
    "",
    "              ╔════════════════════════════════════════════════╗",
    "              ║° √ VERIFY    ≡Trelmo version 4.1≡             °║",
    "              ║────────────────────────────────────────────────║",
    "              ║     TYPE THE NEW PASSWORD AGAIN TO VERIFY      ║",
    "              ║                                                ║",
    "              ║                 └─►██████                      ║",
    "              ║                                                ║",
    "              ║────────────────────────────────────────────────║",
    "              ║°   Passwords are exactly 6 characters long    °║",
    "              ╚════════════════════════════════════════════════╝",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    " Esc aborts recording",
    "",
}, {
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------fbbLLLLLLLLbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffAAAWWWWWWfffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "-wwwwwwwwwwwwwwwwwwww-----------------------------------------------------------",
    "--------------------------------------------------------------------------------",
}};

// The verification screen stays in place with all six keys echoed in red, and the notice is
// written below the box from column 15. Yellow also covers the blanks that indent the text: row 17
// is yellow from column 15 although its first visible character is at column 24. Blank rows 21 and
// 23 keep the cleared background, which shows that nothing was written there.
const Art kMismatchNotice = {{
    "",
    "",
    "",
    "",
    "              ╔════════════════════════════════════════════════╗",
    "              ║° √ VERIFY    ≡Trelmo version 4.1≡             °║",
    "              ║────────────────────────────────────────────────║",
    "              ║     TYPE THE NEW PASSWORD AGAIN TO VERIFY      ║",
    "              ║                                                ║",
    "              ║                 └─►☼☼☼☼☼☼                      ║",
    "              ║                                                ║",
    "              ║────────────────────────────────────────────────║",
    "              ║°   Passwords are exactly 6 characters long    °║",
    "              ╚════════════════════════════════════════════════╝",
    "              OOPS! First and second passwords did not match.",
    "              Remember:",
    "                       » All characters are case-sensitive",
    "                       » Both the first selected password, and",
    "                         the verification password must match exactly.",
    "              Trelmo4 will NOT store dubious input.",
    "",
    "              ► Hit a key to try again",
    "",
    " Esc aborts recording",
    "",
}, {
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------------------------------------------------------------------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------fbbLLLLLLLLbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffAAArrrrrrfffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf----------------",
    "--------------ffffffffffffffffffffffffffffffffffffffffffffffffff----------------",
    "--------------yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy-------------------",
    "--------------yyyyyyyyyy--------------------------------------------------------",
    "--------------yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy----------------------",
    "--------------yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy------------------",
    "--------------yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy----------",
    "--------------yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy-----------------------------",
    "--------------------------------------------------------------------------------",
    "--------------yyyyyyyyyyyyyyyyyyyyyyyy------------------------------------------",
    "--------------------------------------------------------------------------------",
    "-wwwwwwwwwwwwwwwwwwww-----------------------------------------------------------",
    "--------------------------------------------------------------------------------",
}};

// The whole screen is red on light grey with the messages in blue, and no cell is '-', so a
// comparison can leave the background at its default. Blue does not follow the visible text
// exactly: row 2 starts with one red cell before the message, and in row 8 the blue runs on over
// blanks past the final full stop.
const Art kSuccessScreen = {{
    "",
    " GOOD!  Trelmo will now store the password permanently...",
    "»»»»»»",
    " SUCCESS: Your password has been changed.",
    " The old password is no longer valid.",
    " The new password will take effect after you restart your computer.",
    "",
    " Press ENTER to end this session.",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
}, {
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrrrrrrrrrrrrrrrrr",
    "bbbbbbrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
}};

// Only the cells the texts were written to are white; the rest is '.', the attribute of a fresh
// machine. This tells the notice apart from the endings that reset the screen first, where blank
// cells would be white on black as well. The empty row 5 is '.' too, since a bare line break
// writes no cells.
const Art kNotRecordedNotice = {{
    "You have not recorded any password yet.",
    "There are 2 ways to record a new password:",
    "►1◄ Restart computer and Trelmo4 will prompt for recording a new password.",
    "►2◄ Type BOSTAR4.EXE (must be in C:\\TRELMO4 directory).",
    "",
    "See you soon.",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
}, {
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww.........................................",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww......................................",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww......",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww.........................",
    "................................................................................",
    "wwwwwwwwwwwww...................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
}};

// Every cleared background of the entry screens: a fresh machine's colours,
// then whatever the previous screen left (red on grey after key entry,
// yellow on black after the mismatch notice).
constexpr int kFresh = 0x07;
// High digit 0 is a black background and low digit 4 a red foreground, so a cleared cell looks
// black and only its attribute reveals the colour left over from the echoed keys. It stands for
// '-' in the recording and verification screens that follow typing, and in the mismatch notice.
constexpr int kAfterEntry = 0x04;
// Yellow on black, the colour of the notice text. It applies to both entry screens of the second
// attempt: the verification screen still has it although six more keys were echoed in red since
// the notice.
constexpr int kAfterNotice = 0x0E;

// Padding an empty list gives 25 blank rows, all with attribute 0x0F. It looks the same as a fresh
// screen but differs in every attribute, 0x0F against 0x07, so a match proves that the program
// reset the screen and did not just leave it blank.
const Art kResetBlank = on_reset_screen({});

// Enters a wrong password of six keys and looks at the screen before each of them. The second key
// is the wrong one, yet the screens for the third to sixth keys are still plain entry screens, so
// the refusal must come only once the field is full.
TEST(ChangerScreens, ChangeScreenTurnsOneCellRedPerKeyThenShowsThePanel) {
  Machine m;
  // The file is 9999 bytes long, 9993 of filler and then the six characters in stored form; for
  // example 's' (115) is kept as 44, which is a comma.
  m.write_file(kController, controller("secret"));
  // Esc is just a wrong key here; it is echoed like the others.
  testpc::Run run = m.run("kivret4", "{wait}s{wait}{Esc}{wait}c{wait}r{wait}e{wait}t{wait}x");
  EXPECT_EQ(run.status, 0);
  std::vector<testpc::Screen> screens = run.key_wait_screens();
  // Six waits for the password and one for the key that closes the panel. This has to be an
  // ASSERT, because the lines below index the list and would read past its end if a screen were
  // missing.
  ASSERT_EQ(screens.size(), 7u);
  // Screen number n is the one seen with n keys already typed, so the loop covers 0 to 5. The
  // state with six red cells is never seen at a wait, because the panel replaces it before the
  // program asks for another key.
  for (int typed = 0; typed < 6; ++typed) {
    SCOPED_TRACE("keys typed: " + std::to_string(typed));
    // On this screen an echoed key keeps the solid block and changes only its attribute, from W to
    // r, so the text alone would not show the difference. With typed at 0 the overlay is an empty
    // string and the art stays as it is. The cursor stands on the next free cell: after three keys
    // it is at 36 + 3 = 39.
    expect_screen(screens[typed], with_cells(kChangeScreen, 36, 10, std::u32string(typed, U'█'), 'r'),
                  36 + typed, 10, kFresh);
  }
  // The prompt is 34 characters long and starts in column 1 of row 25, so the cursor waits in
  // column 35.
  expect_screen(screens[6], kIncorrectPanel, 35, 25);
  // After the closing key the panel is gone and the cursor is home, on a reset screen and not a
  // merely cleared one.
  expect_screen(run.screen, kResetBlank, 1, 1);
}

// One session through both outcomes of verification: abcdef is repeated as abcdeX, which differs
// only in the last character, and after the notice ghijkl is recorded and repeated correctly. The
// second round also shows that a mismatch leads back to recording and does not ask for the old
// password again.
TEST(ChangerScreens, RecordingVerificationMismatchAndSuccess) {
  Machine m;
  m.write_file(kController, controller("secret"));
  // Each {wait} in the script matches one entry of the screen list, in order. Keys that follow
  // each other without a {wait} are already there when the program reads them, so a group such as
  // bcdef adds no screens of its own. To look at a half-filled field the group is split, as abc
  // and deX are.
  testpc::Run run = m.run("kivret4",
                  "{wait}secret{wait}a{wait}bcdef{wait}abc{wait}deX{wait}z"
                  "{wait}ghijkl{wait}ghijkl{wait}{Enter}");
  EXPECT_EQ(run.status, 0);
  std::vector<testpc::Screen> screens = run.key_wait_screens();
  // The nine waits are change, recording, recording with one key, verification, verification with
  // three keys, notice, recording, verification and success. Adding or removing a {wait} in the
  // script shifts every index below.
  ASSERT_EQ(screens.size(), 9u);
  {
    // The braces around each comparison end the trace with it; without them a later failure would
    // also carry the names of the earlier screens.
    SCOPED_TRACE("change screen");
    expect_screen(screens[0], kChangeScreen, 36, 10, kFresh);
  }
  {
    SCOPED_TRACE("recording screen");
    // The '-' cells now count as 0x04, because the six keys of the old password were echoed in red
    // before this screen was cleared.
    expect_screen(screens[1], kRecordingScreen, 36, 10, kAfterEntry);
  }
  {
    SCOPED_TRACE("recording screen, one key");
    // Here the echo replaces the block by a sun character as well as turning it red, whereas the
    // change screen keeps the block. The remaining five cells must still be white blocks.
    expect_screen(screens[2], with_cells(kRecordingScreen, 36, 10, U"☼", 'r'), 37, 10, kAfterEntry);
  }
  {
    SCOPED_TRACE("verification screen");
    expect_screen(screens[3], kVerificationScreen, 36, 10, kAfterEntry);
  }
  {
    SCOPED_TRACE("verification screen, three keys");
    // Three of the six keys are in, so columns 36 to 38 are red suns and the cursor is at 39.
    expect_screen(screens[4], with_cells(kVerificationScreen, 36, 10, U"☼☼☼", 'r'), 39, 10, kAfterEntry);
  }
  {
    SCOPED_TRACE("mismatch notice");
    // The cursor has left the field and stands after the 24-character prompt that begins in column
    // 15 of row 22, hence column 39. The background is still that of the verification screen,
    // since the notice is added without a clear.
    expect_screen(screens[5], kMismatchNotice, 39, 22, kAfterEntry);
  }
  {
    SCOPED_TRACE("recording screen after the notice");
    // The same art as the second screen, and the empty field shows that nothing of the first
    // attempt is kept. Only the cleared cells differ, 0x0E where they were 0x04.
    expect_screen(screens[6], kRecordingScreen, 36, 10, kAfterNotice);
  }
  {
    SCOPED_TRACE("verification screen after the notice");
    expect_screen(screens[7], kVerificationScreen, 36, 10, kAfterNotice);
  }
  {
    SCOPED_TRACE("success screen");
    // The cursor is expected at the start of the prompt's row, not behind its text.
    expect_screen(screens[8], kSuccessScreen, 1, 8);
  }
  expect_screen(run.screen, kResetBlank, 1, 1);
  // All of these screens must come about without a byte on standard output; a switch to ordinary
  // printing would be noticed here even if the screen looked the same.
  EXPECT_EQ(run.stdout_text, "");
}

// Every key that recording refuses beeps once and brings back a fresh
// recording screen with an empty field, the keys before it dropped.
TEST(ChangerScreens, RefusedRecordingKeyBeepsAndRedraws) {
  // The list holds editing keys, codes from both ends of the ranges outside printable ASCII (31
  // and 127 are the direct neighbours of 32 to 126), and extended keys. Esc is absent because it
  // ends the recording instead of being refused.
  const char* const refused[] = {"{Tab}", "{BS}", "{Enter}", "{#127}", "{#128}", "{#200}", "{#255}",
                                 "{#1}",  "{#31}", "{F1}",   "{Up}",   "{Del}",  "{#0}"};
  // A new machine for each key keeps events and file changes of one case out of the next.
  for (const char* key : refused) {
    SCOPED_TRACE(key);
    Machine m;
    m.write_file(kController, controller("secret"));
    // Three accepted keys come before the refused one, so there is something in the field to drop.
    // The x serves as the marker in the event list, which works because no earlier key of the
    // script is an x. The last {wait} catches the redrawn screen, and Esc then ends the run.
    testpc::Run run = m.run("kivret4", std::string("{wait}secret{wait}abx") + key + "{wait}{Esc}");
    EXPECT_EQ(run.status, 0);
    std::vector<testpc::Screen> screens = run.key_wait_screens();
    // Change screen, first recording screen, and the recording screen after the refusal.
    ASSERT_EQ(screens.size(), 3u);
    // No suns and the cursor back at column 36: the a, b and x are gone, not just the refused key.
    expect_screen(screens[2], kRecordingScreen, 36, 10, kAfterEntry);

    // after the x: the refused key, tone, 100 ms, silence, then the next wait for a key
    std::vector<std::string> after;
    // Set once the marker has gone by; events before it, including the typing of the old password,
    // are ignored.
    bool seen_x = false;
    int keys_after_x = 0;
    // Collects what happens between the refused key and the next wait as short strings, so that
    // order, frequencies and durations can be compared in one go.
    for (const testpc::Event& e : run.events) {
      if (e.ev == "key" && e.num("code") == 'x' && !seen_x) {
        seen_x = true;
        continue;
      }
      if (!seen_x) continue;
      // The counter moves only on key events, because the left side of the condition is tested
      // first. The first key after the x is skipped; a further one falls through and is recorded
      // as "key", which is how the second half of an extended key gets into the list.
      if (e.ev == "key" && keys_after_x++ == 0) continue;  // the refused key itself
      // Stopping at the next wait keeps the closing Esc and everything after it out of the list.
      if (e.ev == "key_wait") break;
      // Tones and waits carry their value, as in "tone 200" or "wait 100"; any other event is
      // listed by its kind alone.
      after.push_back(e.ev == "tone" ? "tone " + std::to_string(e.num("hz"))
                      : e.ev == "wait" ? "wait " + std::to_string(e.num("ms"))
                                       : e.ev);
    }
    // an extended key's scan code is among the keys discarded before the redraw
    std::vector<std::string> want = {"tone 200", "wait 100", "silence"};
    // These four arrive as two codes, a zero and then a second one, so one more key event is
    // expected, and it must come after the silence. {#0} is among them because a zero code
    // announces an extended key. The conversion to std::string makes the comparison look at the
    // characters and not at the pointers.
    if (std::string(key) == "{F1}" || std::string(key) == "{Up}" || std::string(key) == "{Del}" ||
        std::string(key) == "{#0}")
      want.push_back("key");
    EXPECT_EQ(after, want);
    // Counts over the whole run, not only after the x, so a beep during the accepted keys or on
    // the closing Esc would fail too.
    EXPECT_EQ(run.of("tone").size(), 1u);
    // The file must be unchanged byte for byte: a refused key followed by Esc stores nothing.
    EXPECT_EQ(m.read_file(kController), controller("secret"));
  }
}

// Six blanks in the record mean that no password has been set. The program then shows its notice
// and ends at once, without offering to change anything.
TEST(ChangerScreens, NotRecordedNoticeIsLeftOnTheScreen) {
  Machine m;
  // Blanks are encoded like other characters: 159 - 32 = 127, so the file ends in six bytes of 127
  // and not in spaces.
  m.write_file(kController, controller("      "));
  // The keys are supplied without a {wait} to have input at hand that the program could read; the
  // checks below require that it takes none of it.
  testpc::Run run = m.run("kivret4", "abc");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.key_wait_screens().empty());
  EXPECT_TRUE(run.of("key").empty());
  // The last text is in row 6 and ends with a line break, which puts the cursor at column 1 of row
  // 7.
  expect_screen(run.screen, kNotRecordedNotice, 1, 7);
}

// Without a controller file the message is written in the colours already on the screen, with no
// reset before it.
TEST(ChangerScreens, MissingComponentTextsGoOverTheUntouchedScreen) {
  // The long sentence is split where the screen wraps it: up to and including the blank after
  // C:\TRELMO4 it is exactly 80 characters, so "directory." starts the next row. The empty first
  // row comes from the line break that opens the text.
  std::vector<std::string> rows = {
      "",
      "Required Component(s) Missing!!...",
      "",
      "Make sure you have installed correctly and all required files are in C:\\TRELMO4 ",
      "directory.",
      "Please refer to TRELMO4.DOC for assistance.",
      "Or, contact the author.",
      "",
      "Program aborted.",
  };
  // The comparison insists on 25 rows; the added ones are empty and stand for blank rows.
  rows.resize(25);
  // No controller file is written to this machine, and that alone is the condition under test.
  Machine m;
  testpc::Run run = m.run("kivret4");
  EXPECT_EQ(run.status, 0);
  // All attributes are 0x07, the written cells included. The cursor follows the 16 characters of
  // "Program aborted." in row 9, hence column 17.
  expect_screen(run.screen, Art{rows, std::vector<std::string>(25, std::string(80, '.'))}, 17, 9);
}

// Endings that reset the screen first: their texts start at the top-left
// corner, white on black.
TEST(ChangerScreens, EndingsOnAResetScreen) {
  // One ending: how the machine is prepared, what is typed, and the exit status, texts and cursor
  // that must remain.
  struct Case {
    const char* name;
    const char* fault;  // faults.op=...; empty for none
    // Used only together with a fault; the 0 in the cases without one is never passed on.
    int fault_at;
    bool read_only;
    const char* keys;
    int status;
    // Only the rows up to the last text are given; the rest are filled up with blank ones.
    std::vector<std::string> rows;
    // The cursor shows whether the final text ended in a line break: the escape text does, giving
    // column 1 of row 7, while "Program aborted!" does not, giving column 17, one past its 16
    // characters.
    int col, row;
  };
  // The read-only case has its controller file in place and still ends in the "Could not find"
  // text with status 1, unlike an absent file, which gives the component message and status 0. Of
  // the injected faults only the size one ends with status 1; the seek and write ones return 0.
  // The write case needs the complete dialogue, since nothing is stored before the new password is
  // verified, whereas the seek case fails before any key is needed.
  const Case cases[] = {
      {"escape", "", 0, false, "{wait}secret{wait}ab{Esc}", 0,
       {"", "You have pressed Escape to abort changing a new password at this time.",
        "The existing password is unchanged.", "You can rerun this program at a convenient time.", "",
        "See you soon."},
       1, 7},
      {"not found", "", 0, true, "", 1,
       {"", "Could not find:c:\\trelmo4\\gremp4.exe",
        "Make sure all required files are in C:TRELMO4 directory."},
       57, 3},
      {"size", "size", 1, false, "", 1, {"", "Unexpected error occured in managing file size!"}, 48, 2},
      {"seek before reading", "seek", 1, false, "", 0,
       {"", "An Error has occured seeking file.", "PASSWORD SEEKING HAS FAILED.",
        "You may try again, or contact the author.", "Program aborted!"},
       17, 5},
      {"write", "write", 1, false, "{wait}secret{wait}abcdef{wait}abcdef{wait}{Enter}", 0,
       {"", "An Error has occured writing file.", "PASSWORD RECORDING HAS FAILED.",
        "You may try again, or contact the author.", "Program aborted!"},
       17, 5},
      {"success", "", 0, false, "{wait}secret{wait}abcdef{wait}abcdef{wait}{Enter}", 0, {}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.write_file(kController, controller("secret"));
    // The attribute goes on after the file is written, so that preparing the file is not itself
    // affected by it.
    if (c.read_only) m.attrib(kController, "+R");
    // Looks at the first character, so an empty string leaves fault injection unset.
    if (*c.fault) {
      m.set(std::string("faults.op=") + c.fault);
      m.set("faults.at=" + std::to_string(c.fault_at));
    }
    testpc::Run run = m.run("kivret4", c.keys);
    EXPECT_EQ(run.status, c.status);
    // Only what remains at the end is compared here, not the screens on the way. The success case
    // passes no rows and therefore expects a blank reset screen with the cursor home.
    expect_screen(run.screen, on_reset_screen(c.rows), c.col, c.row);
  }
}

}  // namespace
}  // namespace changer_test
