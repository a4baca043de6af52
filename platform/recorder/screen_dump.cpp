// The screen dump written at the end of a run (dospc --screen).
#include "platform/recorder/screen_dump.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/video/cp437.h"

namespace pc {

// Reads each text cell once, gathering characters and attributes in separate strings so that they
// come out as two blocks; the file writer stores the result unchanged.
std::string screen_dump(const pc::MachineState* st) {
  static const char hex[] = "0123456789abcdef";
  std::string text, attrs;
  for (int r = 0; r < pc::SCREEN_ROWS; ++r) {
    for (int c = 0; c < pc::SCREEN_COLS; ++c) {
      const uint8_t* cell = &st->video[(r * pc::SCREEN_COLS + c) * 2];
      text += pc::cp437_to_utf8(cell[0]);
      // High half first: attribute 0x1f becomes "1f".
      attrs += hex[cell[1] >> 4];
      attrs += hex[cell[1] & 15];
    }
    text += '\n';
    attrs += '\n';
  }
  // The cursor is stored 0-based: column 0, row 24 prints as "1 25".
  return text + "--\n" + attrs + "cursor " + std::to_string(st->cursor_col + 1) + " " +
         std::to_string(st->cursor_row + 1) + (st->cursor_visible ? " visible\n" : " hidden\n");
}

bool write_screen_dump(const pc::MachineState* st, const std::string& path, std::string& err) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << screen_dump(st);
  // Closing flushes what is still buffered, so a write that fails only then is caught by the test
  // below.
  out.close();
  if (!out) {
    err = "cannot write the screen dump " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace pc
