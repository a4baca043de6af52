// kivret4: the password changer. Checks the current password against the
// password record at the end of the controller file and records a new one,
// typed twice, in its place.
#include "common/password_record.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/dos_stream.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/speaker.h"

namespace {

// Both the read and the write of the record open this path, and so does the size repair before
// them, so all three must stay on the same file.
const char* const controller_path = "c:\\trelmo4\\gremp4.exe";

enum {
  BLACK = 0, BLUE = 1, RED = 4, LIGHT_GRAY = 7, YELLOW = 14, WHITE = 15,
  // Added to a foreground colour: YELLOW + BLINK is 142, which is yellow with bit 7 set.
  BLINK = 128,
};
enum { KEY_ESC = 27 };

// Filled from the file in scrambled form, then unscrambled in place, so typed keys can be compared
// with it directly.
unsigned char record_buf[PASSWORD_RECORD_LENGTH];
unsigned char entry_buf[PASSWORD_RECORD_LENGTH];
// Holds the second typing of the new password. Once it matches entry_buf it is scrambled in place
// and written out, so it no longer holds plain text after that.
unsigned char verify_buf[PASSWORD_RECORD_LENGTH];
// Counts up from this zero and is not reset by the reader, which therefore has to run once per
// program run.
int blank_count = 0;
bool not_recorded = false;
// Length of the current run of matching keys, not the total number of matches.
int match_count = 0;

// Code page 437 glyphs of the screens.
const char* const double_rule =
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD";  // 48 x 205
const char* const single_rule =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";  // 48 x 196
// The rules and this row are 48 wide to fill columns 2 to 49, between the borders at columns 1 and
// 50.
const char* const blank_row = "                                                ";  // 48
const char* const title_row = "\xF8             \xF0Trelmo version 4.1\xF0             \xF8";
const char* const letters_row = "     Letters, Digits, Punctuations Allowed     ";
const char* const footer_row = "\xF8   Passwords are exactly 6 characters long    \xF8";

// Returns at once when no key is waiting. Called before a prompt so that keys typed ahead are not
// taken as the answer.
void discard_waiting_keys() {
  while (kbd_key_waiting()) kbd_get_key();
}

// Whole screen, white on black, cleared: the start of most endings, so that
// their texts on standard output begin at the top-left corner.
void screen_reset() {
  con_window(1, 1, 80, 25);
  con_text_color(WHITE);
  con_text_background(BLACK);
  con_clear();
}

// The frame, title, label, instruction line, arrow and footer shared by the
// three entry screens, then the empty entry field with the cursor on it.
void draw_entry_frame(const char* label, const char* instruction, bool letters_line) {
  // The window is 51 by 11 while the frame takes 50 by 10, so the last corner is not written into
  // the window's bottom-right cell. Coordinates below count from the window's corner.
  con_window(15, 5, 65, 15);
  con_text_color(BLACK);
  con_text_background(LIGHT_GRAY);
  con_goto_xy(1, 1);
  con_put_char(201);
  con_put_text(double_rule);
  con_put_char(187);
  for (int row = 2; row <= 9; ++row) {
    con_goto_xy(1, row);
    con_put_char(186);
    con_goto_xy(50, row);
    con_put_char(186);
  }
  con_goto_xy(1, 10);
  con_put_char(200);
  con_put_text(double_rule);
  con_put_char(188);

  con_text_color(BLUE);
  con_goto_xy(2, 2);
  con_put_text(title_row);
  con_text_color(YELLOW + BLINK);
  con_text_background(BLACK);
  // The label overwrites blanks in the title row, so it has to be drawn after the title.
  con_goto_xy(4, 2);
  con_put_text(label);

  con_text_color(BLACK);
  con_text_background(LIGHT_GRAY);
  con_goto_xy(2, 3);
  con_put_text(single_rule);
  con_goto_xy(2, 4);
  con_put_text(instruction);
  for (int row = 5; row <= 9; ++row) {
    con_goto_xy(2, row);
    con_put_text(blank_row);
  }
  con_text_color(BLACK + BLINK);
  con_goto_xy(19, 6);
  con_put_text("\xC0\xC4\x10");
  // Row 7 was blanked by the loop above, so this line has to come after it.
  if (letters_line) {
    con_text_color(BLUE);
    con_goto_xy(2, 7);
    con_put_text(letters_row);
  }
  con_text_color(BLACK);
  con_goto_xy(2, 8);
  con_put_text(single_rule);
  con_text_color(BLUE);
  con_goto_xy(2, 9);
  con_put_text(footer_row);

  // Frame column 22, row 6 is screen column 36 (15 + 21), row 10 (5 + 5), just right of the arrow
  // at frame columns 19 to 21. The window is one column wider than the six blocks, so the sixth
  // does not fill its row. It stays active on return, and callers echo keys into it.
  con_window(36, 10, 42, 11);
  con_text_color(WHITE);
  con_text_background(LIGHT_GRAY);
  con_put_text("\xDB\xDB\xDB\xDB\xDB\xDB");
  con_goto_xy(1, 1);
}

void draw_change_screen() {
  con_window(1, 1, 80, 25);
  con_text_background(BLACK);
  con_clear();
  draw_entry_frame("\xFE CHANGE", "   TYPE THE PASSWORD TO ACCESS THIS COMPUTER    ", false);
}

void draw_recording_screen() {
  con_window(1, 1, 80, 25);
  con_text_background(BLACK);
  con_clear();
  con_text_color(WHITE);
  // Written while the whole screen is still the window; draw_entry_frame then narrows it, and row
  // 24 would be out of reach.
  con_goto_xy(2, 24);
  con_put_text("Esc aborts recording");
  draw_entry_frame("\xFE REC", "   TYPE YOUR NEW PASSWORD BELOW (6 characters)  ", true);
}

// Drawn over the recording screen: only the entry field is cleared first.
void draw_verification_screen() {
  con_clear();
  draw_entry_frame("\xFB VERIFY", "     TYPE THE NEW PASSWORD AGAIN TO VERIFY      ", false);
}

void show_mismatch_notice() {
  // Widens the window without clearing, so the frame, which ends on screen row 14, stays visible
  // above the notice that starts on row 15.
  con_window(1, 1, 79, 24);
  con_text_color(YELLOW);
  con_text_background(BLACK);
  con_goto_xy(15, 15);
  con_put_text("OOPS! First and second passwords did not match.");
  con_goto_xy(15, 16);
  con_put_text("Remember: ");
  con_goto_xy(15, 17);
  con_put_text("         \xAF All characters are case-sensitive");
  con_goto_xy(15, 18);
  con_put_text("         \xAF Both the first selected password, and");
  con_goto_xy(15, 19);
  con_put_text("           the verification password must match exactly.");
  con_goto_xy(15, 20);
  con_put_text("Trelmo4 will NOT store dubious input.");
  con_goto_xy(15, 22);
  con_put_text("\x10 Hit a key to try again");
}

// Works in place in both directions, because the byte mapping undoes itself: the reader uses it to
// unscramble, the writer to scramble.
void scramble_record(unsigned char* record) {
  for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i) record[i] = password_scramble_byte(record[i]);
}

void check_components() {
  if (dos_exists(controller_path)) return;
  dos_printf("\nRequired Component(s) Missing!!...\n");
  dos_printf("\nMake sure you have installed correctly and all required files are in C:\\TRELMO4 directory.");
  dos_printf("\nPlease refer to TRELMO4.DOC for assistance.");
  dos_printf("\nOr, contact the author.");
  dos_printf("\n\nProgram aborted.");
  dos_exit(0);
}

// Must run before the record is read or written, since both seek back from the end of the file. At
// 9999 bytes the six record bytes start at offset 9993.
void repair_controller_size() {
  int handle = dos_open(controller_path, DOS_O_RDWR);
  if (handle < 0) {
    screen_reset();
    dos_printf("\nCould not find:%s", controller_path);
    dos_printf("\nMake sure all required files are in C:TRELMO4 directory.");
    dos_exit(1);
  }
  if (dos_set_size(handle, CONTROLLER_FILE_SIZE) != 0) {
    dos_close(handle);
    screen_reset();
    dos_printf("\nUnexpected error occured in managing file size!");
    dos_exit(1);
  }
  dos_close(handle);
}

// Does not return, so callers need no exit path of their own, but they must close the stream
// before calling.
[[noreturn]] void fail_reading(const char* action, const char* step) {
  screen_reset();
  dos_printf("\nAn Error has occured %s file.", action);
  dos_printf("\nPASSWORD %s HAS FAILED.", step);
  dos_printf("\nYou may try again, or contact the author.");
  dos_printf("\nProgram aborted!");
  dos_exit(0);
}

void read_password_record() {
  DOSFILE* f = dos_fopen(controller_path, "rb");
  // An open that fails after the size repair succeeded ends like a failed seek.
  if (!f) fail_reading("seeking", "SEEKING");
  if (dos_fseek(f, -PASSWORD_RECORD_LENGTH, DOS_SEEK_END) != 0) {
    dos_fclose(f);
    fail_reading("seeking", "SEEKING");
  }
  for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i) {
    // Kept as an int so that DOS_EOF stays distinct from a byte value of 255.
    int c = dos_fgetc(f);
    if (c == DOS_EOF) {
      dos_fclose(f);
      fail_reading("reading", "READING");
    }
    record_buf[i] = (unsigned char)c;
  }
  dos_fclose(f);
  // Has to come before the blank count: a blank is stored as 159 - 32 = 127, so an unrecorded
  // password is six bytes of 127 in the file.
  scramble_record(record_buf);
  for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i)
    if (record_buf[i] == ' ') ++blank_count;
  // All six must be blank. A password with five blanks and one other character counts as recorded.
  not_recorded = blank_count >= PASSWORD_RECORD_LENGTH;
}

[[noreturn]] void show_not_recorded() {
  // Nothing has changed the colours yet: this clears in the starting ones.
  con_window(1, 1, 80, 25);
  con_clear();
  con_text_color(WHITE);
  con_text_background(BLACK);
  con_put_text("You have not recorded any password yet.\r\n");
  con_put_text("There are 2 ways to record a new password:\r\n");
  // The literal is split after \x10 because a hex escape takes in every hex digit that follows,
  // and the 1 would become part of it.
  con_put_text("\x10" "1\x11 Restart computer and Trelmo4 will prompt for recording a new password.\r\n");
  con_put_text("\x10" "2\x11 Type BOSTAR4.EXE (must be in C:\\TRELMO4 directory).\r\n\r\n");
  con_put_text("See you soon.\r\n");
  dos_exit(0);
}

// Returns 6 only when all six keys match, because a wrong key sets the run back to zero. A wrong
// first key followed by five right ones gives 5; a wrong last key gives 0. All six keys are read
// in either case, and each is echoed as the same block.
int check_current_password() {
  match_count = 0;
  draw_change_screen();
  discard_waiting_keys();
  con_text_color(RED);
  for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i) {
    int key = kbd_get_key();
    entry_buf[i] = (unsigned char)key;
    con_put_char(219);
    if (entry_buf[i] == record_buf[i])
      ++match_count;
    else
      match_count = 0;
  }
  return match_count;
}

[[noreturn]] void show_incorrect_password() {
  static const char* const panel[] = {
      "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
      "\xB3 \xF8                                        \xF8 \xB3",
      "\xB3             INCORRECT PASSWORD!            \xB3",
      "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
      "\xB3   You cannot change the existing password  \xB3",
      "\xB3           without knowing it.              \xB3",
      nullptr,  // as row 4
      "\xB3      \x10 NO CHANGES MADE TO PASSWORD \x11       \xB3",
      nullptr,  // as row 4
      "\xB3 \xF8You may rerun this program and try again\xF8 \xB3",
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
  };
  // Twelve rows for eleven panel lines: the line break after the last one lands on the spare row
  // instead of scrolling the top border away.
  con_window(17, 7, 75, 18);
  con_text_color(YELLOW);
  con_text_background(BLUE);
  for (const char* row : panel) {
    // A null entry stands for the divider and is printed from panel[3], so that index must follow
    // the divider if rows are added above it.
    con_put_text(row ? row : panel[3]);
    con_put_text("\r\n");
  }
  // Extra keys typed after the sixth would otherwise answer the prompt below and wipe the panel at
  // once.
  discard_waiting_keys();
  con_window(1, 1, 80, 25);
  con_text_color(WHITE);
  con_text_background(BLACK);
  con_goto_xy(1, 24);
  dos_printf("\nPress any key to end this session.");
  kbd_get_key();
  con_clear();
  dos_exit(0);
}

// Reached from either typing of the new password. The file is written only after both agree, so
// the old record is still in place here.
[[noreturn]] void abort_on_escape() {
  screen_reset();
  dos_printf("\nYou have pressed Escape to abort changing a new password at this time.");
  dos_printf("\nThe existing password is unchanged.");
  dos_printf("\nYou can rerun this program at a convenient time.");
  dos_printf("\n\nSee you soon.\n");
  dos_exit(0);
}

[[noreturn]] void fail_storing(const char* what) {
  screen_reset();
  dos_printf("\nAn Error has occured %s file.", what);
  dos_printf("\nPASSWORD RECORDING HAS FAILED.");
  dos_printf("\nYou may try again, or contact the author.");
  dos_printf("\nProgram aborted!");
  dos_exit(0);
}

void store_password_record() {
  // Update mode keeps the rest of the controller file, where a "w" mode would empty it. Binary
  // mode keeps the bytes from being translated.
  DOSFILE* f = dos_fopen(controller_path, "r+b");
  // An open that fails after the size repair succeeded ends like a failed seek.
  if (!f) fail_storing("seeking");
  if (dos_fseek(f, -PASSWORD_RECORD_LENGTH, DOS_SEEK_END) != 0) {
    dos_fclose(f);
    fail_storing("seeking");
  }
  // By now verify_buf equals entry_buf, so either could be stored. An 'A' (65) goes to the file as
  // 94.
  scramble_record(verify_buf);
  for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i) {
    if (dos_fputc(verify_buf[i], f) == DOS_EOF) {
      dos_fclose(f);
      fail_storing("writing");
    }
    clk_wait(200);
    con_put_char(175);
  }
  // The stream is buffered: a failed write often shows only here.
  if (dos_fclose(f) != 0) fail_storing("writing");
  con_put_text("\r\n SUCCESS: Your password has been changed.\r");
  con_put_text("\r\n The old password is no longer valid.\r");
  con_put_text("\r\n The new password will take effect after you restart your computer.\r");
  con_put_text("\r\n\r\n Press ENTER to end this session.                \r");
  kbd_get_key();
  screen_reset();
}

// Repeats both typings until they agree, then stores the password once. The ways out are a match,
// Escape, or a failure while storing.
void record_new_password() {
  for (;;) {
    discard_waiting_keys();
    draw_recording_screen();
    // Drops keys pressed while the screen was being drawn.
    discard_waiting_keys();
    con_text_color(RED);
    bool refused = false;
    for (int i = 0; i < PASSWORD_RECORD_LENGTH && !refused; ++i) {
      int key = kbd_get_key();
      // Accepted keys all lie inside the scrambler's range, so stored bytes run from 33 (for 126)
      // to 127 (for 32).
      if (key >= 32 && key <= 126) {
        entry_buf[i] = (unsigned char)key;
        con_put_char(15);
      } else if (key == KEY_ESC) {
        abort_on_escape();
      } else {
        spk_tone(200);
        clk_wait(100);
        spk_silence();
        // Ends the typing loop; the check after it restarts the whole entry, so characters already
        // typed are discarded.
        refused = true;
      }
    }
    if (refused) continue;

    draw_verification_screen();
    discard_waiting_keys();
    con_text_color(RED);
    for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i) {
      int key = kbd_get_key();
      verify_buf[i] = (unsigned char)key;
      con_put_char(15);
      // Other keys are not filtered here, since one that differs from the first typing simply
      // fails the comparison below.
      if (key == KEY_ESC) abort_on_escape();
    }
    int same = 0;
    for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i)
      if (entry_buf[i] == verify_buf[i]) ++same;
    if (same == PASSWORD_RECORD_LENGTH) break;
    show_mismatch_notice();
    kbd_get_key();
  }
  // Leaves the small entry field, which is still the active window, so the messages here and in
  // store_password_record have the full width.
  con_window(1, 1, 80, 25);
  con_clear();
  con_text_color(BLUE);
  con_goto_xy(2, 2);
  con_put_text("GOOD!  Trelmo will now store the password permanently...\r\n");
  clk_wait(200);
  store_password_record();
}

}  // namespace

// The order matters: the file must exist before its size is set, and have its size before the
// record is read. An unrecorded password ends the program before any typing is compared.
int program_main(int argc, char** argv) {
  check_components();
  repair_controller_size();
  read_password_record();
  if (not_recorded) show_not_recorded();
  if (check_current_password() == PASSWORD_RECORD_LENGTH)
    record_new_password();
  else
    show_incorrect_password();
  // Reached only after a new password was stored, because show_incorrect_password does not return.
  con_window(1, 1, 80, 25);
  con_text_color(WHITE);
  con_text_background(BLACK);
  dos_exit(0);
}
