// twindel: prints one file on a parallel printer through the BIOS printer
// service. The user picks the port and the printer type in two small menus;
// the printer is initialised and its status read; then the file goes out
// byte by byte with a top margin, page breaks and a progress line.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_stream.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/speaker.h"

namespace {

enum { BLACK = 0, GREEN = 2, YELLOW = 14 };
enum { KEY_ENTER = 13, KEY_ESC = 27 };
enum { ARROW_UP = 24, ARROW_DOWN = 25, ARROW_RIGHT = 26, ARROW_LEFT = 27 };
enum { EPSON_IBM, OTHER };

// Page layout on the printer, in line feeds.
constexpr int top_margin = 5;
constexpr int lines_per_page = 56;
constexpr int page_break = 10;

char* file_name = nullptr;
DOSFILE* open_file = nullptr;
int port_number = 0;
int printer_type = EPSON_IBM;

// Both menus count only a key pressed after they are drawn.
int read_menu_key() {
  while (kbd_key_waiting()) kbd_get_key();
  return kbd_get_key();
}

void send_line_feeds(int count) {
  for (int i = 0; i < count; ++i) bios_printer(BIOS_PRN_SEND, port_number, '\n');
}

// sent * 100 / length, cut toward zero. The product is taken in 64 bits:
// from about 21 MB on it does not fit in 32.
long percent_complete(long sent, long length) { return long((long long)sent * 100 / length); }

// The text of the progress line. It is written for every byte sent but its
// number changes at most 101 times, so it is formatted only then.
class ProgressText {
 public:
  const char* of(long percent) {
    if (percent != shown_) {
      std::snprintf(text_, sizeof text_, "%ld %% Complete", percent);
      shown_ = percent;
    }
    return text_;
  }

 private:
  long shown_ = -1;
  char text_[32] = "";
};

void port_menu() {
  for (;;) {
    con_text_background(BLACK);
    con_window(21, 10, 61, 20);
    con_clear();
    con_text_background(GREEN);
    con_text_color(BLACK);
    con_window(20, 9, 60, 19);
    con_clear();
    con_put_text("\r\n Select a Parallel Port (press 1,2,or 3)");
    con_goto_xy(2, 3);
    con_put_text("[ ] LPT1");
    con_goto_xy(2, 5);
    con_put_text("[ ] LPT2");
    con_goto_xy(2, 7);
    con_put_text("[ ] LPT3");
    con_goto_xy(2, 9);
    con_put_text("Esc to Cancel");
    con_text_color(YELLOW);
    con_goto_xy(9, 3);
    con_put_text("1");
    con_goto_xy(9, 5);
    con_put_text("2");
    con_goto_xy(9, 7);
    con_put_text("3");

    int key = read_menu_key();
    if (key == '1' || key == '2' || key == '3') {
      port_number = key - '1';
      con_goto_xy(3, 3 + 2 * port_number);
    } else if (key == KEY_ESC) {
      dos_exit(0);
    } else {
      continue;
    }
    con_put_text("X");
    con_goto_xy(2, 9);
    con_printf("Hit ENTER to Accept Port#:%d", port_number + 1);
    if (read_menu_key() == KEY_ENTER) return;
  }
}

// No way back and no cancelling: the loop ends only with a confirmed type.
void type_menu() {
  for (;;) {
    printer_type = EPSON_IBM;
    con_text_background(GREEN);
    con_text_color(BLACK);
    con_window(20, 10, 60, 18);
    con_clear();
    con_put_text(" Select a Printer Type");
    con_goto_xy(2, 3);
    con_put_text("[ ] EPSON,IBM,or their Emulation");
    con_goto_xy(2, 5);
    con_put_text("[ ] Other (print text only)");
    con_text_color(YELLOW);
    con_goto_xy(6, 3);
    con_put_text("E");
    con_goto_xy(6, 5);
    con_put_text("O");

    int key = std::toupper(read_menu_key());
    if (key == 'E') {
      con_goto_xy(3, 3);
      printer_type = EPSON_IBM;
    } else if (key == 'O') {
      con_goto_xy(3, 5);
      printer_type = OTHER;
    } else {
      continue;
    }
    con_put_text("X");
    con_goto_xy(2, 9);
    con_put_text("Hit ENTER to Confirm selection");
    if (read_menu_key() == KEY_ENTER) return;
  }
}

// Three turns of a two-frame animation at (25,3), 400 ms a frame.
void animate(int first, int second) {
  for (int i = 0; i < 3; ++i) {
    con_goto_xy(25, 3);
    con_put_char(first);
    clk_wait(400);
    con_goto_xy(25, 3);
    con_put_char(second);
    clk_wait(400);
  }
}

const char* reason_of(int status) {
  if (status & PRN_PAPER_OUT) return "Paper out in printer";
  if (status & PRN_TIMEOUT) return "Device Time Out";
  if (status & PRN_IO_ERROR) return "I/O error. Check power,cable.";
  return "Improper port configuration!";
}

// Initialises the port and reads its status; true when the printer can be used.
bool printer_check() {
  con_clear();
  con_text_color(BLACK);
  if (printer_type == EPSON_IBM) con_printf(" Selected EPSON/IBM type at LPT%d", port_number + 1);
  else con_printf(" Selected Other type printer at LPT%d", port_number + 1);
  con_goto_xy(2, 3);
  con_put_text("Initializing printer");
  bios_printer(BIOS_PRN_INIT, port_number, 0);
  animate(ARROW_UP, ARROW_DOWN);
  con_goto_xy(2, 3);
  con_clear_eol();
  con_put_text("Reading printer status");
  animate(ARROW_LEFT, ARROW_RIGHT);
  int status = bios_printer(BIOS_PRN_STATUS, port_number, 0);
  if ((status & PRN_SELECTED) && !(status & (PRN_PAPER_OUT | PRN_TIMEOUT | PRN_IO_ERROR))) return true;

  spk_tone(200);
  clk_wait(500);
  spk_silence();
  con_goto_xy(2, 3);
  con_clear_eol();
  con_put_text("Cannot print at target");
  con_goto_xy(2, 4);
  con_clear_eol();
  con_put_text("Reason: ");
  con_put_text(reason_of(status));
  con_goto_xy(2, 6);
  con_put_text("Print Cancelled");
  return false;
}

// Sends the open file with margin, page breaks and progress; a key stops
// it at once (Esc says so). Closes the file.
void print_job() {
  con_clear();
  dos_fseek(open_file, 0, DOS_SEEK_END);
  long file_length = dos_ftell(open_file);
  dos_rewind(open_file);
  con_printf(" Now printing %s", file_name);
  con_printf("\r\n at LPT%d", port_number + 1);

  int line_count = 0;
  long sent_count = 1;
  ProgressText progress;
  send_line_feeds(top_margin);
  bool stopped = false;
  {
    DosReader in(open_file);  // the stream is used through it until the loop ends
    for (int byte; (byte = in.get()) != DOS_EOF;) {
      bios_printer(BIOS_PRN_SEND, port_number, printer_type == OTHER && byte >= 128 ? ' ' : byte);
      con_goto_xy(2, 7);
      con_clear_eol();
      con_put_text(progress.of(percent_complete(sent_count, file_length)));
      con_goto_xy(2, 8);
      con_clear_eol();
      con_put_text("Esc to Cancel");
      if (line_count >= lines_per_page) {
        send_line_feeds(page_break);
        line_count = 0;
      }
      if (kbd_key_waiting()) {
        if (kbd_get_key() == KEY_ESC) con_put_text("\r\n Print Abort");
        stopped = true;
        break;
      }
      ++sent_count;
      if (byte == '\n') ++line_count;
    }
  }
  if (stopped) {
    dos_fclose(open_file);
    return;
  }
  con_goto_xy(2, 8);
  con_clear_eol();
  bios_printer(BIOS_PRN_SEND, port_number, '\a');
  bios_printer(BIOS_PRN_SEND, port_number, '\f');
  dos_fclose(open_file);
}

}  // namespace

int program_main(int argc, char** argv) {
  if (argc < 2) return 0;
  file_name = strdup(argv[1]);
  open_file = dos_fopen(file_name, "rb");
  if (!open_file) {
    dos_fprintf(dos_stderr(), "%s: %s\n", file_name, dos_strerror(dos_errno()));
    return 0;
  }
  port_menu();
  type_menu();
  if (printer_check()) print_job();
  else kbd_get_key();
  return 0;
}
