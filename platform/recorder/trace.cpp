// The trace writer. Each event is one write() of one line to a file opened
// for appending, so the events of a parent and its child stay whole and in order.
#include "platform/recorder/trace.h"

#include <unistd.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/video/cp437.h"
#include "platform/machine/machine.h"

namespace pc {

std::string json_quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

static std::string dos_to_utf8(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20) out += char(c);  // control bytes stay themselves, escaped by json_quote
    else out += cp437_to_utf8(c);
  }
  return out;
}

bool trace_enabled() { return proc_attached() && proc().trace_fd >= 0; }

TraceEvent::TraceEvent(const char* ev) {
  if (!trace_enabled()) return;
  line_ = "{\"t\":" + std::to_string(clk_now_ms()) + ",\"ev\":" + json_quote(ev);
}

TraceEvent& TraceEvent::num(const char* key, long long value) {
  if (!line_.empty()) line_ += "," + json_quote(key) + ":" + std::to_string(value);
  return *this;
}

TraceEvent& TraceEvent::dos_text(const char* key, std::string_view bytes) {
  if (!line_.empty()) line_ += "," + json_quote(key) + ":" + json_quote(dos_to_utf8(bytes));
  return *this;
}

TraceEvent& TraceEvent::str(const char* key, std::string_view utf8) {
  if (!line_.empty()) line_ += "," + json_quote(key) + ":" + json_quote(utf8);
  return *this;
}

TraceEvent& TraceEvent::boolean(const char* key, bool value) {
  if (!line_.empty()) line_ += "," + json_quote(key) + ":" + (value ? "true" : "false");
  return *this;
}

TraceEvent& TraceEvent::raw(const char* key, std::string_view json) {
  if (!line_.empty()) line_ += "," + json_quote(key) + ":" + std::string(json);
  return *this;
}

void TraceEvent::emit() {
  if (line_.empty() || !trace_enabled()) return;
  line_ += "}\n";
  const char* p = line_.data();
  size_t left = line_.size();
  while (left > 0) {
    ssize_t n = ::write(proc().trace_fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
  line_.clear();
}

std::string screen_json() {
  const MachineState* st = proc().st;
  std::string rows = "[", attrs = "[";
  static const char hex[] = "0123456789abcdef";
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    std::string text, attr;
    for (int c = 0; c < SCREEN_COLS; ++c) {
      const uint8_t* cell = &st->video[(r * SCREEN_COLS + c) * 2];
      text += cp437_to_utf8(cell[0]);
      attr += hex[cell[1] >> 4];
      attr += hex[cell[1] & 15];
    }
    rows += (r ? "," : "") + json_quote(text);
    attrs += (r ? ",\"" : "\"") + attr + "\"";
  }
  return "{\"rows\":" + rows + "],\"attrs\":" + attrs + "],\"cursor\":[" + std::to_string(st->cursor_col + 1) + "," +
         std::to_string(st->cursor_row + 1) + "],\"cursor_visible\":" + (st->cursor_visible ? "true" : "false") + "}";
}

}  // namespace pc
