// installer: installs the suite from the distribution directory into
// C:\TRELMO4. Checks the DOS version, offers the manual once, carries a
// version-3 password over, copies the nineteen files, puts the controller
// into CONFIG.SYS, shows the product picture and restarts the machine.
#include "install/installer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_dir.h"
#include "platform/dos_file.h"
#include "platform/dos_process.h"
#include "platform/dos_stream.h"
#include "platform/dos_version.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/restart.h"
#include "platform/speaker.h"

// Drives the whole installation as one straight sequence in program_main, where each stage either
// returns to let the next one run or ends the program itself. Up to the title screen the stages
// write on the full screen; show_title_screen then narrows output to an inner window, and the copy
// phase and its reports use coordinates relative to that window. The exits that follow must widen
// the window again before clearing. The DOS version is shared through two globals that have to be
// filled before the first stage reads them. Files are changed in a fixed order: the carried-over
// controller, the install directory and its files, and CONFIG.SYS last.
const char* const install_directory = "C:\\TRELMO4";
unsigned dos_major = 0;
unsigned dos_minor = 0;

namespace {

const char* const product_name = "TRELMO";
const char* const product_version = "4.1";

// Names without a directory are those of the distribution directory, the
// current directory at start.
const char* const marker_file = "VIEW.ID";
const char* const text_viewer = "vuspek.exe";
const char* const manual_file = "TRELMO4.DOC";
const char* const version3_marker = "C:\\TRELMO3\\bostar3.exe";
const char* const version3_controller = "C:\\TRELMO3\\gremp3.exe";
// The same file as gremp4.exe in the install file table, since DOS ignores case in names.
// Overwriting it here changes what install_files later copies.
const char* const distribution_controller = "GREMP4.exe";
const char* const picture_viewer = "zumpel.exe";
const char* const picture_file = "TRELMO4.PCX";

enum { KEY_ESC = 27 };

const char* const introduction[] = {
    "\r\n\r\n Trelmo4 is the latest of the best fully software-driven password protection",
    "\r\n program for your valuable computer resources.",
    "\r\n\r\n No special hardware necessary. All you need is DOS 5.0 or above running.",
    "\r\n Trelmo4 is compatible with DOS,Windows,Windows for Workgroups platforms.",
    "\r\n\r\n The installer is designed such that uninstallation is as easy as installation.",
    "\r\n After successful installation, this installer will reboot your system.",
    "\r\n\r\n If other programs are currently running, it is recommended that you abort",
    "\r\n installation now, quit those programs, and repeat this installation.",
    "\r\n\r\n\x10 To Abort installation, press ESC key now.",
    "\r\n\x10 To Continue installation, press any other key.",
};

const char* const manual_offer[] = {
    "\r\n\r\nSince you have not yet read the manual, Trelmo4 installer will give",
    "\r\nyou a chance to view the file TRELMO4.DOC now. To ensure proper installation",
    "\r\nand trouble-free operation of the program, you must read it, or print it.",
    "\r\n\r\nAfter you have read the file, please rerun this installer.",
    "\r\n\r\nPlease press a key to view the file.",
};

const char* const carry_over_prompt[] = {
    "\r\n\r\n Do you want to use your old password with the new version?",
    "\r\n\x10 Press Y for Yes.",
    "\r\n\x10 Press any other key for No.",
    "\r\n If you answer with No, you will need to record a new password",
    "\r\n after rebooting.",
    "\r\n If you answer with Yes, you will continue to use your old password",
    "\r\n as before.",
    "\r\n\r\n Yes or No? \x10",
};

const char* const welcome_line = "\x10 W E L C O M E   T O   I N S T A L L A T I O N \x11";
// Row 24 of the title screen: 53 characters with its two arrows, centred.
const char* const footer_line = "\x10 Please do not interrupt the installation process. \x11";
// Must match the length of footer_line. The start column is 40 - 53 / 2 = 14, so the text fills
// columns 14 to 66.
constexpr int FOOTER_LENGTH = 53;

// Adds no line breaks of its own: the texts carry theirs. `count` is not checked against the
// array, so a caller's number has to change along with its list.
void put_texts(const char* const* texts, int count) {
  for (int i = 0; i < count; ++i) con_put_text(texts[i]);
}

// Empties the keyboard buffer, so that keys typed ahead at the introduction do not answer a later
// prompt.
void discard_waiting_keys() {
  while (kbd_key_waiting()) kbd_get_key();
}

// Sets the window and colours but clears nothing; a caller that wants an empty screen calls
// con_clear afterwards.
void whole_screen_white_on_black() {
  con_window(1, 1, 80, 25);
  con_text_color(WHITE);
  con_text_background(BLACK);
}

void show_start_screen() {
  con_text_background(BLUE);
  con_text_color(YELLOW);
  con_clear();
  clk_wait(500);
  // Drive numbers count from 0 for A, so 2 is shown as C.
  con_printf("\r\n Source drive: %c:\n", 'A' + dos_get_drive());
  con_goto_xy(2, 2);
  con_put_text("\r\n\r\n Checking your DOS version...");
  con_printf("\r\n Your DOS version: %u.%u", dos_major, dos_minor);
}

// Only the major number decides: 4.01 ends the run, 5.0 passes.
void check_dos_version() {
  if (dos_major < 5) {
    dos_printf("\n SORRY! This program requires DOS 5.0 or above.");
    dos_printf("\n Your operating system is only %u.%u", dos_major, dos_minor);
    dos_printf("\n Please upgrade the operating system");
    dos_printf("\n and try installing %s %s then. Thank you.", product_name, product_version);
    dos_exit(0);
  }
  // Continues the version line that show_start_screen left without a line end.
  con_put_text("...okay");
  clk_wait(500);
}

void show_introduction() {
  put_texts(introduction, 10);
  // Nothing has been written to disk yet, so leaving here needs no undo.
  if (kbd_get_key() == KEY_ESC) abort_installation();
  discard_waiting_keys();
  con_clear();
}

// The first run from a directory hands over to the text viewer on the
// manual; the marker file keeps later runs from offering it again.
void offer_manual() {
  if (dos_exists(marker_file)) return;
  // The marker has to exist before dos_exec, because a viewer that starts replaces this program
  // and control never comes back to create it. If the create fails, the manual is still offered.
  int handle = dos_create(marker_file);
  if (handle >= 0) dos_close(handle);
  put_texts(manual_offer, 5);
  kbd_get_key();
  char* argv[] = {const_cast<char*>(text_viewer), const_cast<char*>(manual_file), nullptr};
  dos_exec(text_viewer, argv);
  // Only a viewer that cannot be started comes back here; the run goes on.
}

// The password travels inside the old controller: that file is copied over the new controller in
// the distribution directory, and the copy phase then installs it like any other file. This must
// therefore run before install_files.
void carry_password_over() {
  put_texts(carry_over_prompt, 8);
  int answer = kbd_get_key_echo();
  if (answer != 'Y' && answer != 'y') return;
  if (copy_file(version3_controller, distribution_controller) != 0) {
    con_put_text("\r\n\r\n File Error! Old password could not be copied!");
    con_put_text("\r\n A new password will need to be recorded after reboot.");
    con_put_text("\r\n Installation continuing as normal...");
    con_put_text("\r\n Press any key to continue...");
  } else {
    con_put_text("\r\n\r\n Success. Your old password is retained.");
    con_put_text("\r\n Press any key to continue...");
  }
  kbd_get_key();
}

// Version 3 is recognised by one file at its fixed path on drive C; the file carried over is a
// different one.
void detect_version3() {
  if (!dos_exists(version3_marker)) {
    con_put_text("\r\n\r\n No older version located.");
    return;
  }
  con_put_text("\r\n\r\n Trelmo Version 3 Detected.");
  carry_password_over();
}

// The blue frame with the title and footer, then the main window inside it
// with the welcome line typed out.
void show_title_screen() {
  con_text_color(BLUE);
  con_goto_xy(1, 1);
  for (int col = 1; col <= 80; ++col) con_put_char(219);
  for (int row = 1; row <= 23; ++row) {
    con_goto_xy(1, row);
    con_put_char(219);
    con_goto_xy(80, row);
    con_put_char(219);
  }
  con_goto_xy(1, 24);
  for (int col = 1; col <= 80; ++col) con_put_char(219);

  con_text_color(YELLOW);
  con_goto_xy(35, 1);
  con_printf("%s %s", product_name, product_version);
  con_goto_xy(40 - FOOTER_LENGTH / 2, 24);
  con_put_text(footer_line);

  // From here on coordinates count from the window's corner: column 1, row 1 is screen column 2,
  // row 2. The frame must be drawn before this, and the clear below then fills only the 78 by 22
  // inside it.
  con_window(2, 2, 79, 23);
  con_text_background(LIGHT_GRAY);
  con_clear();
  con_text_color(BLUE);
  con_goto_xy(16, 2);
  for (const char* p = welcome_line; *p; ++p) {
    con_put_char((unsigned char)*p);
    // Each character takes 20 + 90 = 110 ms, so the 49 characters need about 5.4 seconds.
    tone_for(50, 20);
    clk_wait(90);
  }
}

// The start-up file could not be updated: four red lines naming what is
// left, then the end with code 1, without the success or the restart.
[[noreturn]] void report_config_failure(int result) {
  con_text_color(RED);
  static const char* const not_updated[] = {
      "WARNING: CONFIG.SYS COULD NOT BE UPDATED!",
      "THE PROTECTION WILL NOT START WHEN THE COMPUTER BOOTS.",
      "YOU SHOULD RUN INSTALLATION AGAIN.",
      "Press a key to end.",
  };
  static const char* const only_backup[] = {
      "WARNING: CONFIG.SYS COULD NOT BE UPDATED!",
      "YOUR CONFIG.SYS IS SAVED AS CONFIG.$$$ BUT COULD NOT BE PUT BACK.",
      "COPY C:\\CONFIG.$$$ TO C:\\CONFIG.SYS BEFORE THE COMPUTER BOOTS AGAIN.",
      "Press a key to end.",
  };
  static const char* const backup_found[] = {
      "WARNING: CONFIG.SYS FILE WAS NOT FOUND, BUT CONFIG.$$$ IS THERE.",
      "CONFIG.$$$ MAY HOLD YOUR START-UP FILE: NOTHING WAS CHANGED.",
      "COPY C:\\CONFIG.$$$ TO C:\\CONFIG.SYS AND RUN INSTALLATION AGAIN.",
      "Press a key to end.",
  };
  // Any failure without a text of its own falls through to not_updated. The three lists share the
  // count 4, so they must stay equally long.
  show_lines(12, result == CONFIG_ONLY_BACKUP ? only_backup : result == CONFIG_BACKUP_FOUND ? backup_found : not_updated,
             4);
  kbd_get_key();
  end_on_whole_screen(1);
}

void install_start_up_file() {
  con_text_color(BLUE);
  con_goto_xy(2, 12);
  con_clear_eol();
  con_put_text("UPDATING CONFIG.SYS...");
  int result = update_config_sys();
  // The sign separates the outcomes: every failure code is negative and ends the run here, while 0
  // and 1 go on. A new failure code must be negative too.
  if (result < 0) report_config_failure(result);
  if (result == CONFIG_CREATED) {
    con_text_color(BLUE);
    static const char* const lines[] = {
        "WARNING: CONFIG.SYS FILE WAS NOT FOUND.",
        "THE FILE WILL BE CREATED AND PLACED IN C:\\",
        "Press a key to end to continue.",
    };
    show_lines(12, lines, 3);
    kbd_get_key();
    whole_screen_white_on_black();
  }
}

void report_success() {
  for (int i = 0; i < 3; ++i) {
    tone_for(1000, 100);
    tone_for(500, 100);
  }
  static const char* const lines[] = {
      "INSTALLATION WAS SUCCESSFUL.",
      "Your original CONFIG.SYS is saved as CONFIG.$$$",
      "PRESS ANY KEY TO CONTINUE.",
  };
  show_lines(12, lines, 3);
  kbd_get_key();
}

void show_picture() {
  whole_screen_white_on_black();
  con_clear();
  char* argv[] = {const_cast<char*>(picture_viewer), const_cast<char*>(picture_file), nullptr};
  // Unlike the dos_exec in offer_manual, this call returns, which the restart depends on.
  dos_spawn_wait(picture_viewer, argv);  // whatever it returns, the restart follows
}

// A cold start: the BIOS runs its memory test, then boots from CONFIG.SYS.
void restart_machine() {
  // The flag must be set before the jump, as the BIOS reads it during start-up; 1234h there would
  // ask for a warm start without the memory test.
  bios_set_reset_flag(0);
  bios_jump_reset_entry();
}

}  // namespace

void show_lines(int first_row, const char* const* lines, int count) {
  for (int k = 0; k < count; ++k) {
    con_goto_xy(2, first_row + k);
    // Without this, the tail of a longer text already on the row would stay visible behind a
    // shorter line.
    con_clear_eol();
    con_put_text(lines[k]);
  }
}

void end_on_whole_screen(int code) {
  // Widening comes first: con_clear works on the current window, so the title frame would
  // otherwise remain.
  whole_screen_white_on_black();
  con_clear();
  dos_exit(code);
}

// Blocks for the full `ms`, so consecutive calls play one after another and add to the caller's
// running time.
void tone_for(unsigned hz, unsigned ms) {
  spk_tone(hz);
  clk_wait(ms);
  spk_silence();
}

void abort_installation(void) {
  whole_screen_white_on_black();
  con_clear();
  con_goto_xy(1, 2);
  dos_printf("%s %s Installation Aborted", product_name, product_version);
  con_goto_xy(1, 3);
  dos_printf("You may rerun installer at a later time.");
  // Parks the cursor on the bottom row, so that the DOS prompt does not overwrite the messages.
  con_goto_xy(1, 25);
  dos_exit(0);
}

int program_main(int argc, char** argv) {
  dos_major = dos_version_major();
  dos_minor = dos_version_minor();
  show_start_screen();
  check_dos_version();
  show_introduction();
  offer_manual();
  detect_version3();
  show_title_screen();
  // Made before the source check, so a run that ends over a missing source file can leave an empty
  // directory behind.
  if (!dos_exists(install_directory)) dos_mkdir(install_directory);
  check_sources();
  // report_copy_errors does not return, so CONFIG.SYS is touched only after all copies succeeded
  // and its INSTALL line names a controller that was copied.
  if (install_files() == -1) report_copy_errors();
  install_start_up_file();
  report_success();
  show_picture();
  restart_machine();
  return 1;  // the restart came back
}
