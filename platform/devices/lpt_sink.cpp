// The host side of a printer port: file, device, pipe or nothing.
#include "platform/devices/lpt_sink.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/bios.h"

namespace pc {
namespace {

constexpr auto kLatency = std::chrono::milliseconds(20);

// A write to a pipe whose reader has gone raises SIGPIPE, which would end
// the program. It is held back while we write and then taken away, so the
// write just fails with EPIPE.
ssize_t write_no_sigpipe(int fd, const uint8_t* p, size_t n) {
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  ssize_t got = ::write(fd, p, n);
  int why = errno;
  if (got < 0 && why == EPIPE) {
    timespec zero{0, 0};
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&old, SIGPIPE)) sigtimedwait(&pipe_only, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = why;
  return got;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool lpt_output_file(const std::string& output, const std::string& machine_dir, std::string& path) {
  if (output.empty() || output == "none" || starts_with(output, "device:") || starts_with(output, "pipe:")) return false;
  bool host = starts_with(output, "file:");
  std::string name = host ? output.substr(5) : output;
  if (host && !name.empty() && name[0] == '/') {
    path = name;
    return true;
  }
  if (name.empty() || name[0] == '/') return false;
  for (size_t start = 0; start <= name.size();) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
    start = slash + 1;
  }
  path = machine_dir + "/" + name;
  return true;
}

bool LptSink::open(const std::string& output, const std::string& machine_dir, const std::string& log_name) {
  close();
  fault_ = fault_errno_ = 0;
  latency_bound_ = false;
  if (output.empty() || output == "none") {
    kind_ = NONE;
    return true;
  }
  if (starts_with(output, "device:")) {
    kind_ = DEVICE;
    latency_bound_ = true;
    // Never O_CREAT: a missing device must not turn into a file in /dev.
    fd_ = ::open(output.c_str() + 7, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd_ >= 0 || fail(errno);
  }
  if (starts_with(output, "pipe:")) {
    kind_ = PIPE;
    latency_bound_ = true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return fail(errno);
    std::string log = machine_dir + "/" + log_name;
    pid_t pid = fork();
    if (pid < 0) {
      int why = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      return fail(why);
    }
    if (pid == 0) {
      // The command: bytes on standard input, its talk in the log.
      int logfd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(fds[0], 0);
      if (logfd >= 0) {
        dup2(logfd, 1);
        dup2(logfd, 2);
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      signal(SIGPIPE, SIG_DFL);
      if (chdir(machine_dir.c_str()) != 0) _exit(127);
      execl("/bin/sh", "sh", "-c", output.c_str() + 5, (char*)nullptr);
      _exit(127);
    }
    ::close(fds[0]);
    fd_ = fds[1];
    pid_ = pid;
    return true;
  }
  kind_ = FILE;
  std::string path;
  if (!lpt_output_file(output, machine_dir, path)) return fail(EACCES);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return fd_ >= 0 || fail(errno);
}

bool LptSink::fail(int host_errno) {
  switch (host_errno) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EPIPE:
    case ETIMEDOUT:
    case EAGAIN:
    case ECONNREFUSED:
      fault_ = PRN_TIMEOUT;
      break;
    default:
      fault_ = PRN_IO_ERROR;
  }
  fault_errno_ = host_errno;
  len_ = 0;
  return false;
}

bool LptSink::due() {
  auto now = Clock::now();
  if (len_ == 1) first_ = now;
  return now - first_ >= kLatency;
}

bool LptSink::flush() {
  if (fault_) return false;
  size_t done = 0;
  while (done < len_) {
    if (fd_ < 0) {  // "none"
      done = len_;
      break;
    }
    ssize_t n = write_no_sigpipe(fd_, buf_ + done, len_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += size_t(n);
  }
  len_ = 0;
  return true;
}

void LptSink::close() {
  if (kind_ == CLOSED) return;
  flush();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  len_ = 0;
  kind_ = CLOSED;
}

int LptSink::device_status() const {
  if (kind_ != DEVICE || fd_ < 0) return -1;
  int raw = 0;
  if (ioctl(fd_, LPGETSTATUS, &raw) != 0) return -1;
  // The status lines as the BIOS hands them on: acknowledge and error are
  // active low on the port, the low three bits are not lines.
  return (raw ^ 0x48) & 0xF8;
}

}  // namespace pc
