// Where a printer port's bytes go on the host: a file, a device, the
// standard input of a command, or nowhere. Bytes are passed unchanged and
// buffered; a failure is kept as the fault the port then reports.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

class LptSink {
 public:
  LptSink() = default;
  ~LptSink() { close(); }
  LptSink(const LptSink&) = delete;
  LptSink& operator=(const LptSink&) = delete;

  // Opens the output named by an lptN.output value: "none", "device:PATH",
  // "pipe:COMMAND", or a file name (relative to `machine_dir`, appended to).
  // A pipe's command runs in `machine_dir` with its output and errors going
  // to `log_name` there. False when it cannot be opened (see fault()).
  bool open(const std::string& output, const std::string& machine_dir, const std::string& log_name);
  // Takes one byte; false when the output has failed.
  bool put(uint8_t byte) {
    if (fault_) return false;
    buf_[len_++] = byte;
    if (len_ == sizeof buf_ || (latency_bound_ && due())) return flush();
    return true;
  }
  // Whether the next byte only goes into the buffer: the output has not
  // failed, the buffer has room for it and one more, and nobody waits for
  // the bytes within a few ms. Then buffer() does all that put() would.
  bool buffers_next() const { return !fault_ && !latency_bound_ && len_ + 1 < sizeof buf_; }
  void buffer(uint8_t byte) { buf_[len_++] = byte; }
  // Writes out what is buffered; false when the output has failed.
  bool flush();
  // Flushes, closes, and waits for a pipe's command to end.
  void close();

  bool is_open() const { return kind_ != CLOSED; }
  // 0, or the status bits of the failure: PRN_TIMEOUT when nothing answers
  // (no such device, the command went away), PRN_IO_ERROR otherwise.
  int fault() const { return fault_; }
  // The host error behind the fault.
  int fault_errno() const { return fault_errno_; }
  // A device's own status as the BIOS reports it, or -1 when it cannot tell.
  int device_status() const;

 private:
  enum Kind { CLOSED, NONE, FILE, DEVICE, PIPE };
  using Clock = std::chrono::steady_clock;

  bool fail(int host_errno);
  bool due();

  Kind kind_ = CLOSED;
  int fd_ = -1;
  pid_t pid_ = -1;
  int fault_ = 0;
  int fault_errno_ = 0;
  // Devices and commands see their bytes within a few ms, not only when
  // the buffer is full: someone is waiting at the printer.
  bool latency_bound_ = false;
  Clock::time_point first_{};
  size_t len_ = 0;
  uint8_t buf_[1 << 16];
};

// The host file an lptN.output value names when it names a file: a plain
// name is a file in the machine directory and may not leave it (no ".."
// component, not absolute); "file:/PATH" names any host file. False when
// the value does not name a file (none, device:, pipe:) or a plain name
// would leave the machine directory.
bool lpt_output_file(const std::string& output, const std::string& machine_dir, std::string& path);

// Flushes and closes every printer output of this process; the commands of
// its pipes have ended when it returns. Runs by itself when the process
// exits; the next printer call opens the outputs anew.
void printer_ports_close();

}  // namespace pc
