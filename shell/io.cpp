// The interpreter's output and the keys of its own questions.
#include "platform/dos_error.h"
#include "platform/keyboard.h"
#include "shell/shell.h"

int g_errorlevel = 0;
bool g_echo = true;
bool g_exit = false;
DOSFILE* g_input = nullptr;
std::string g_last_line;

void out(const std::string& s) { dos_fputs(s.c_str(), dos_stdout()); }

void out_line(const std::string& s) { out(s + "\n"); }

void say(const char* message) { out_line(message); }
// A drive letter that names no drive: the DOS error text of that error.
void say_no_such_drive() { say(dos_strerror(DOS_EINVDRV)); }

int read_key() {
  if (g_input) {
    // Lines of the file answer as typed lines do: the CR that DOS keeps
    // is dropped by the text stream, so a new line is Enter.
    int c = dos_fgetc(g_input);
    return c == '\n' ? '\r' : c;
  }
  int c = kbd_get_key();
  if (c == 0) {
    kbd_get_key();  // the scan code of an extended key: no answer
    return 0;
  }
  return c;
}

bool ask_yes_no(const char* question) {
  out(question);
  for (;;) {
    int c = read_key();
    if (c < 0) c = 'N';
    if (c == 'y' || c == 'Y' || c == 'n' || c == 'N') {
      out(std::string(1, char(c)) + "\n");
      return c == 'y' || c == 'Y';
    }
    if (c == 3) {
      out("^C\n");
      return false;
    }
  }
}

bool pause_for_key() {
  out("Press any key to continue . . .");
  if (read_key() == 3) {
    out("^C\n");
    return false;
  }
  out("\n");
  return true;
}

bool break_pressed() {
  if (g_input || kbd_peek_key() != 3) return false;
  kbd_get_key();
  return true;
}
