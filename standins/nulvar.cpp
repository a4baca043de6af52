// nulvar, the temporary disable module: after the right password the next
// boot starts without the password question, once.
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/speaker.h"
#include "standins/controller_record.h"
#include "standins/nulvar_marker.h"
#include "standins/panel.h"

namespace {

unsigned char recorded[PASSWORD_RECORD_LENGTH];
unsigned char entry[PASSWORD_RECORD_LENGTH];

// Leaves the panel's last message readable until a key, then the screen
// as DOS leaves it for the prompt.
int finish(int code) {
  panel_line(7, PANEL_TEXT, "Press a key.");
  kbd_get_key();
  con_window(1, 1, 80, 25);
  con_text_color(7);
  con_text_background(0);
  con_clear();
  return code;
}

}  // namespace

int program_main(int argc, char** argv) {
  draw_panel("TRELMO 4.1 Temporary Disable");
  if (read_password_record(recorded) != 0) {
    panel_line(1, PANEL_ALERT, "The controller file is missing:");
    panel_line(2, PANEL_ALERT, controller_path);
    return finish(1);
  }
  if (record_is_blank(recorded)) {
    panel_line(1, PANEL_TEXT, "No password is recorded: the next start");
    panel_line(2, PANEL_TEXT, "asks for recording one anyway.");
    return finish(0);
  }
  panel_line(1, PANEL_TEXT, "The next start will not ask for the");
  panel_line(2, PANEL_TEXT, "password. Esc to cancel.");
  panel_line(4, PANEL_TEXT, "Password: ");
  if (read_password_entry(entry, true) != 0) {
    panel_line(6, PANEL_TEXT, "Cancelled.");
    return finish(0);
  }
  if (!same_password(entry, recorded)) {
    spk_tone(220);
    clk_wait(300);
    spk_silence();
    panel_line(6, PANEL_ALERT, "Wrong password. Nothing changed.");
    return finish(1);
  }
  int handle = dos_create(nulvar_marker);
  if (handle < 0 || dos_close(handle) != 0) {
    panel_line(6, PANEL_ALERT, "The marker file could not be written.");
    return finish(1);
  }
  panel_line(6, PANEL_TEXT, "Protection is off for the next start.");
  return finish(0);
}
