// DOS's buffered line input: the typed characters echo at the cursor,
// Backspace takes the last one back, Esc cancels the line (a backslash and
// a new line), F1 and Right copy one character of the last line, F3 the
// rest of it, Enter ends the line, Ctrl+C abandons it.
#include "platform/keyboard.h"
#include "shell/shell.h"

namespace {

constexpr int kScanF1 = 0x3B;
constexpr int kScanF3 = 0x3D;
constexpr int kScanRight = 0x4D;
constexpr int kScanLeft = 0x4B;

// Adds a character of the line: a full line takes no more and beeps.
void add(std::string& line, char c) {
  if ((int)line.size() >= LINE_MAX) {
    out("\a");
    return;
  }
  line += c;
  out(std::string(1, c));
}

void rub_out(std::string& line) {
  if (line.empty()) return;
  line.pop_back();
  out("\b \b");
}

}  // namespace

bool read_line(std::string& line) {
  line.clear();
  for (;;) {
    int c = kbd_get_key();
    if (c == 0) {
      int scan = kbd_get_key();
      if ((scan == kScanF1 || scan == kScanRight) && line.size() < g_last_line.size())
        add(line, g_last_line[line.size()]);
      if (scan == kScanF3)
        while (line.size() < g_last_line.size() && (int)line.size() < LINE_MAX) add(line, g_last_line[line.size()]);
      if (scan == kScanLeft) rub_out(line);
      continue;
    }
    switch (c) {
      case '\r':
        out("\n");
        g_last_line = line;
        return true;
      case '\b':
        rub_out(line);
        break;
      case 27:
        out("\\\n");
        line.clear();
        break;
      case 3:
        out("^C\n");
        line.clear();
        return false;
      default:
        if (c >= 32 && c != 127) add(line, char(c));
        break;
    }
  }
}
