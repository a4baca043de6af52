// bostar4, the first security controller: CONFIG.SYS starts it at boot.
// With no password recorded in the controller file it records one, typed
// twice; otherwise it asks for the password until it is right. Then it
// starts the logon screen. The temporary disable module can let one boot
// pass without the question.
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/dos_process.h"
#include "platform/program.h"
#include "platform/speaker.h"
#include "standins/controller_record.h"
#include "standins/nulvar_marker.h"
#include "standins/panel.h"

namespace {

const char* const title = "TRELMO 4.1 Security Controller";
const char* const logon_screen = "C:\\TRELMO4\\LUMVEX4.EXE";

unsigned char recorded[PASSWORD_RECORD_LENGTH];
unsigned char entry[PASSWORD_RECORD_LENGTH];
unsigned char confirm[PASSWORD_RECORD_LENGTH];

void warning_tone() {
  spk_tone(220);
  clk_wait(300);
  spk_silence();
}

void record_new_password() {
  panel_line(1, PANEL_TEXT, "No password is recorded yet.");
  for (;;) {
    panel_line(3, PANEL_TEXT, "New password (6 characters): ");
    read_password_entry(entry, false);
    if (record_is_blank(entry)) {
      warning_tone();
      panel_line(6, PANEL_ALERT, "Six blanks are no password. Again, please.");
      continue;
    }
    panel_line(4, PANEL_TEXT, "Type it again to confirm:    ");
    read_password_entry(confirm, false);
    if (same_password(entry, confirm)) break;
    warning_tone();
    panel_line(4, PANEL_TEXT, "");
    panel_line(6, PANEL_ALERT, "The two entries differ. Again, please.");
  }
  if (write_password_record(entry) != 0) {
    warning_tone();
    panel_line(6, PANEL_ALERT, "The password could not be recorded!");
  } else {
    panel_line(6, PANEL_TEXT, "Password recorded.");
  }
  clk_wait(1000);
}

void check_password() {
  panel_line(1, PANEL_TEXT, "This computer is protected.");
  for (;;) {
    panel_line(3, PANEL_TEXT, "Password: ");
    read_password_entry(entry, false);
    if (same_password(entry, recorded)) break;
    warning_tone();
    panel_line(6, PANEL_ALERT, "Wrong password. Try again.");
  }
  panel_line(6, PANEL_TEXT, "Access granted.");
  clk_wait(500);
}

void start_logon_screen() {
  con_window(1, 1, 80, 25);
  con_text_color(7);
  con_text_background(0);
  con_clear();
  char* argv[] = {const_cast<char*>(logon_screen), nullptr};
  dos_spawn_wait(logon_screen, argv);  // its exit code is of no concern here
  con_window(1, 1, 80, 25);
  con_text_color(7);
  con_text_background(0);
  con_clear();
}

}  // namespace

int program_main(int argc, char** argv) {
  draw_panel(title);
  if (read_password_record(recorded) != 0) {
    warning_tone();
    panel_line(1, PANEL_ALERT, "The controller file is missing:");
    panel_line(2, PANEL_ALERT, controller_path);
    panel_line(4, PANEL_TEXT, "Run the installer again.");
    clk_wait(3000);
    return 1;
  }
  if (dos_exists(nulvar_marker)) {
    dos_delete(nulvar_marker);
    panel_line(1, PANEL_TEXT, "Protection is disabled for this start.");
    clk_wait(1500);
  } else if (record_is_blank(recorded)) {
    record_new_password();
  } else {
    check_password();
  }
  start_logon_screen();
  return 0;
}
