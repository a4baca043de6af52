/*
 * Forks a child that execs a host binary and carries a failed exec's errno back through a pipe.
 * After a successful start the caller passes the same HostChild to host_child_exec_error once,
 * which blocks until the exec is decided and closes the pipe end. A child that runs its program is
 * left for the caller to wait for.
 */
#include "platform/dos/host_exec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace pc {

void host_die_with_parent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(128 + SIGTERM);
}

bool host_is_program(const std::string& host) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[4] = {};
  bool elf = ::read(fd, magic, sizeof magic) == (ssize_t)sizeof magic && magic[0] == 0x7f && magic[1] == 'E' &&
             magic[2] == 'L' && magic[3] == 'F';
  ::close(fd);
  return elf;
}

void host_exec(const std::string& host, char* const argv[]) {
  execv(host.c_str(), argv);
  if (errno != EACCES) return;
  int in = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  int mem = memfd_create("dos-program", MFD_CLOEXEC);
  if (mem < 0) {
    ::close(in);
    return;
  }
  char buf[1 << 16];
  ssize_t n;
  while ((n = ::read(in, buf, sizeof buf)) > 0) {
    if (::write(mem, buf, size_t(n)) != n) break;
  }
  int saved = errno;
  ::close(in);
  // n is 0 only when the whole file was copied: a read error leaves it negative, a failed or short
  // write positive.
  if (n != 0) {
    ::close(mem);
    errno = saved ? saved : EIO;
    return;
  }
  fexecve(mem, argv, environ);
  saved = errno;
  ::close(mem);
  errno = saved;
}

void host_exec_on_machine(const std::string& host, char* const argv[], const std::string& machine_dir) {
  if (setenv(MACHINE_ENV, machine_dir.c_str(), 1) != 0) return;
  host_exec(host, argv);
}

bool host_start_on_machine(const std::string& host, char* const argv[], const std::string& machine_dir,
                           const std::function<void()>& in_child, HostChild& child) {
  // The exec error, if any, comes back through a pipe closed on exec.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // Taken before the fork: a child asking getppid itself could already get the process that
  // adopted it.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    errno = e;
    return false;
  }
  if (pid == 0) {
    ::close(fds[0]);
    if (in_child) in_child();
    host_die_with_parent(parent);
    host_exec_on_machine(host, argv, machine_dir);
    int e = errno;
    (void)!::write(fds[1], &e, sizeof e);
    // _exit, not exit: the child must not run the parent's exit handlers or flush its copied stdio
    // buffers.
    _exit(127);
  }
  ::close(fds[1]);
  child.pid = pid;
  child.exec_error_fd = fds[0];
  return true;
}

int host_child_exec_error(HostChild& child) {
  int exec_errno = 0;
  ssize_t got;
  do {
    got = ::read(child.exec_error_fd, &exec_errno, sizeof exec_errno);
  } while (got < 0 && errno == EINTR);
  ::close(child.exec_error_fd);
  child.exec_error_fd = -1;
  // A successful exec closes the write end, so the read returns 0 bytes instead of an errno.
  if (got != (ssize_t)sizeof exec_errno) return 0;
  while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return exec_errno ? exec_errno : ENOEXEC;
}

}  // namespace pc
