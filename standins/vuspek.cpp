// vuspek, the text viewer: shows a text file a screen at a time, moves
// with the arrow and page keys, prints through the print module on P and
// ends on Esc.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_process.h"
#include "platform/dos_stream.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/speaker.h"

namespace {

enum { BLACK = 0, BLUE = 1, CYAN = 3, LIGHT_GRAY = 7, WHITE = 15 };
enum { KEY_ESC = 27, KEY_HOME = 71, KEY_UP = 72, KEY_PGUP = 73, KEY_END = 79, KEY_DOWN = 80, KEY_PGDN = 81 };
enum { FIRST_TEXT_ROW = 2, TEXT_ROWS = 23, COLUMNS = 80, TAB = 8 };

const char* file_name;
std::string print_module;        // twindel.exe beside the viewer
std::vector<std::string> lines;  // the file as screen lines of at most 80 characters
int top = 0;                     // index of the first line shown

// One character of a file line onto the screen lines: a full row goes on
// in the next one only when another character follows, so a line of exactly
// 80 characters takes one row.
void add_char(std::string& line, char c) {
  if (line.size() == COLUMNS) {
    lines.push_back(line);
    line.clear();
  }
  line += c;
}

// Reads the file in text mode into screen lines: tabs expanded to the next
// multiple of 8 columns of the file line, control characters shown as
// blanks, lines longer than the screen continued on the next row. -1 when
// it cannot be opened.
int load_file(const char* name) {
  DOSFILE* f = dos_fopen(name, "rt");
  if (!f) return -1;
  std::string line;
  int ch;
  size_t column = 0;  // in the file line, for the tab stops
  bool open_line = false;
  while ((ch = dos_fgetc(f)) != DOS_EOF) {
    open_line = true;
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
      column = 0;
      open_line = false;
      continue;
    }
    if (ch == '\t') {
      do add_char(line, ' ');
      while (++column % TAB);
    } else {
      add_char(line, ch < 32 ? ' ' : char(ch));
      ++column;
    }
  }
  if (open_line) lines.push_back(line);
  dos_fclose(f);
  return 0;
}

int last_top() { return lines.size() > TEXT_ROWS ? int(lines.size()) - TEXT_ROWS : 0; }

void bar(int row, int fg, int bg, const std::string& text) {
  con_window(1, row, 80, row);
  con_text_background(bg);
  con_text_color(fg);
  con_clear();
  // Never the row's last cell: on the bottom row that would scroll the screen.
  con_put_text(text.substr(0, COLUMNS - 1).c_str());
  con_window(1, 1, 80, 25);
}

void draw_status(const char* note) {
  char where[40];
  int last = top + TEXT_ROWS < int(lines.size()) ? top + TEXT_ROWS : int(lines.size());
  std::snprintf(where, sizeof where, "Lines %d-%d of %d", lines.empty() ? 0 : top + 1, last, int(lines.size()));
  std::string title = std::string(" VUSPEK  ") + file_name;
  title.resize(COLUMNS - 1 - 20, ' ');
  bar(1, BLACK, CYAN, title + where);
  bar(25, BLACK, CYAN, note ? std::string(" ") + note
                            : " \x18\x19 Line   PgUp PgDn Page   Home End   P Print   Esc Leave");
}

void draw_text() {
  con_window(1, 1, 80, 25);
  con_text_background(BLUE);
  con_text_color(WHITE);
  for (int r = 0; r < TEXT_ROWS; ++r) {
    con_goto_xy(1, FIRST_TEXT_ROW + r);
    con_clear_eol();
    int i = top + r;
    if (i < int(lines.size())) con_put_text(lines[i].c_str());
  }
}

void redraw(const char* note = nullptr) {
  draw_text();
  draw_status(note);
}

// Hands the file to the print module and takes the screen back after it.
void print_file() {
  char* argv[] = {const_cast<char*>("twindel.exe"), const_cast<char*>(file_name), nullptr};
  con_set_cursor(CON_CURSOR_NORMAL);
  int started = dos_spawn_wait(print_module.c_str(), argv);
  con_set_cursor(CON_CURSOR_HIDDEN);
  con_window(1, 1, 80, 25);
  if (started < 0) {
    spk_tone(440);
    clk_wait(200);
    spk_silence();
    redraw("The print module TWINDEL.EXE is missing. Press a key.");
    kbd_get_key();
  }
  redraw();
}

// The print module lies beside the viewer: the directory part of the
// viewer's own name, or the current directory for a bare name.
std::string beside_viewer(const char* self, const char* name) {
  std::string s = self;
  size_t cut = s.find_last_of("\\:");
  return (cut == std::string::npos ? std::string() : s.substr(0, cut + 1)) + name;
}

}  // namespace

int program_main(int argc, char** argv) {
  if (argc < 2) {
    dos_printf("Usage: VUSPEK file\n");
    return 1;
  }
  file_name = argv[1];
  print_module = beside_viewer(argv[0], "twindel.exe");
  if (load_file(file_name) != 0) {
    dos_fprintf(dos_stderr(), "%s: %s\n", file_name, dos_strerror(dos_errno()));
    return 1;
  }
  con_set_cursor(CON_CURSOR_HIDDEN);
  redraw();
  for (;;) {
    int key = kbd_get_key();
    int old_top = top;
    if (key == KEY_ESC) break;
    if (key == 'p' || key == 'P') {
      print_file();
      continue;
    }
    if (key != 0) continue;
    switch (kbd_get_key()) {
      case KEY_UP: --top; break;
      case KEY_DOWN: ++top; break;
      case KEY_PGUP: top -= TEXT_ROWS; break;
      case KEY_PGDN: top += TEXT_ROWS; break;
      case KEY_HOME: top = 0; break;
      case KEY_END: top = last_top(); break;
    }
    if (top > last_top()) top = last_top();
    if (top < 0) top = 0;
    if (top != old_top) redraw();
  }
  con_window(1, 1, 80, 25);
  con_text_background(BLACK);
  con_text_color(LIGHT_GRAY);
  con_clear();
  con_set_cursor(CON_CURSOR_NORMAL);
  return 0;
}
