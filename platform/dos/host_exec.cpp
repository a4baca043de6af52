#include "platform/dos/host_exec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace pc {

void host_die_with_parent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(128 + SIGTERM);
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

}  // namespace pc
