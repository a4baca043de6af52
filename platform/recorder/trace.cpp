// The trace writer. Each event is one write() of one line to a file opened
// for appending, so the events of a parent and its child stay whole and in
// order. Every text goes out as valid UTF-8: bytes of the machine through
// code page 437, host text as it is where it is valid UTF-8.
#include "platform/recorder/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/machine/machine.h"
#include "platform/video/cp437.h"

namespace pc {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8_sequence(std::string_view s, size_t i) {
  unsigned char c = s[i];
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  char32_t u = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < n; ++k) {
    unsigned char d = s[i + k];
    if ((d & 0xC0) != 0x80) return 0;
    u = (u << 6) | (d & 0x3F);
  }
  static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < least[n] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
  return n;
}

void append_escaped(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    }
  }
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// A run of bytes of the same port extends the printer event at the end of
// the trace up to this many bytes.
constexpr size_t kPrinterRunMax = 4096;

class TraceWriter final : public EventSubscriber {
 public:
  explicit TraceWriter(int fd) : fd_(fd) {
    for (const EventInfo& e : event_catalogue())
      if (e.traced) wanted |= uint64_t(1) << e.type;
    wants_fields = ~uint64_t(0);
  }
  ~TraceWriter() override {
    if (rw_fd_ >= 0) ::close(rw_fd_);
  }

  void on_event(const MachineEvent& ev) override {
    if (ev.type() == EV_PRINTER && extend_printer_run(ev)) return;
    std::string line = "{\"t\":" + std::to_string(ev.time_ms()) + ",\"ev\":" + json_quote(event_info(ev.type()).name);
    for (const MachineEvent::Field& f : ev.fields()) {
      line += "," + json_quote(f.key) + ":";
      append_value(line, f);
    }
    line += "}\n";
    write_all(line);
    if (ev.type() == EV_PRINTER) start_printer_run(ev);
    else run_port_ = -1;
  }

 private:
  static void append_value(std::string& line, const MachineEvent::Field& f) {
    switch (f.kind) {
      case MachineEvent::NUM: line += std::to_string(f.num); break;
      case MachineEvent::BOOL: line += f.num ? "true" : "false"; break;
      case MachineEvent::DOS_TEXT: line += json_quote_dos(f.text); break;
      case MachineEvent::TEXT: line += json_quote(f.text); break;
      case MachineEvent::LAZY_JSON: line += f.json(); break;
      case MachineEvent::DOS_ARGS:
        line += "[";
        for (int i = 1; f.args && f.args[i]; ++i) line += (i > 1 ? "," : "") + json_quote_dos(f.args[i]);
        line += "]";
        break;
    }
  }

  void write_all(const std::string& line) {
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n <= 0) break;
      p += n;
      left -= size_t(n);
    }
  }

  // Every printed byte is in the trace at once and in order with the other
  // events: while the trace ends with this port's printer event, the byte
  // goes into that event (its line ends in "\"}\n"), written over the
  // closing characters through a second descriptor without O_APPEND.
  bool extend_printer_run(const MachineEvent& ev) {
    const MachineEvent::Field* port = ev.field("port");
    const MachineEvent::Field* bytes = ev.field("bytes");
    if (!port || !bytes || port->num != run_port_ || run_count_ >= kPrinterRunMax) return false;
    if (rw_fd_ < 0 || lseek(fd_, 0, SEEK_END) != run_end_) return false;
    std::string quoted = json_quote_dos(bytes->text);
    std::string tail = quoted.substr(1, quoted.size() - 2) + "\"}\n";
    if (pwrite(rw_fd_, tail.data(), tail.size(), run_end_ - 3) != ssize_t(tail.size())) return false;
    run_end_ += off_t(tail.size()) - 3;
    run_count_ += bytes->text.size();
    return true;
  }

  void start_printer_run(const MachineEvent& ev) {
    if (rw_fd_ < 0) {
      std::string self = "/proc/self/fd/" + std::to_string(fd_);
      rw_fd_ = ::open(self.c_str(), O_WRONLY | O_CLOEXEC);
    }
    const MachineEvent::Field* port = ev.field("port");
    const MachineEvent::Field* bytes = ev.field("bytes");
    run_port_ = port ? port->num : -1;
    run_end_ = lseek(fd_, 0, SEEK_END);
    run_count_ = bytes ? bytes->text.size() : 0;
  }

  int fd_;
  int rw_fd_ = -1;
  long long run_port_ = -1;
  off_t run_end_ = -1;
  size_t run_count_ = 0;
};

}  // namespace

std::unique_ptr<EventSubscriber> trace_writer_open(int fd) { return std::make_unique<TraceWriter>(fd); }

std::string json_quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    if (needs_escape(c)) {
      append_escaped(out, c);
      ++i;
    } else if (size_t n = utf8_sequence(s, i)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += cp437_to_utf8(c);  // not UTF-8: the byte as the PC shows it
      ++i;
    }
  }
  return out + "\"";
}

std::string json_quote_dos(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (needs_escape(c)) append_escaped(out, c);  // control bytes stay themselves, escaped
    else out += cp437_to_utf8(c);
  }
  return out + "\"";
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
