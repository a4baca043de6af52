// The shared terminal session: a memfd named by an inherited descriptor.
#include "frontend/terminal_session.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pc {
namespace {

constexpr uint32_t SESSION_MAGIC = 0x4D524554;  // "TERM"

TerminalSession* map_fd(int fd) {
  void* p = mmap(nullptr, sizeof(TerminalSession), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<TerminalSession*>(p);
}

// The session a parent process left in the environment, or nullptr.
TerminalSession* inherited() {
  const char* v = std::getenv(TERMINAL_SESSION_ENV);
  if (!v || !*v) return nullptr;
  char* end = nullptr;
  long fd = std::strtol(v, &end, 10);
  if (*end || fd < 0) return nullptr;
  struct stat sb {};
  if (fstat(int(fd), &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_size != off_t(sizeof(TerminalSession))) return nullptr;
  TerminalSession* s = map_fd(int(fd));
  if (s && (s->magic != SESSION_MAGIC || s->size != sizeof(TerminalSession))) {
    munmap(s, sizeof(TerminalSession));
    return nullptr;
  }
  return s;
}

bool alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

SessionHandle terminal_session_open(const termios& saved) {
  SessionHandle h;
  if ((h.s = inherited())) {
    if (h.s->owner_pid != getpid() && !alive(h.s->owner_pid)) h.s->owner_pid = getpid();
    h.owner = h.s->owner_pid == getpid();  // the same process after an exec, or the heir
    return h;
  }
  // Not inherited across exec (no MFD_CLOEXEC): the children must see it.
  int fd = memfd_create("dospc-terminal", 0);
  if (fd >= 0 && ftruncate(fd, sizeof(TerminalSession)) == 0 && (h.s = map_fd(fd))) {
    setenv(TERMINAL_SESSION_ENV, std::to_string(fd).c_str(), 1);
  } else {
    if (fd >= 0) close(fd);
    // No shared memory: a private session; children start their own.
    void* p = mmap(nullptr, sizeof(TerminalSession), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    h.s = p == MAP_FAILED ? nullptr : static_cast<TerminalSession*>(p);
    if (!h.s) return h;
  }
  std::memset(h.s, 0, sizeof(TerminalSession));
  h.s->magic = SESSION_MAGIC;
  h.s->size = sizeof(TerminalSession);
  h.s->owner_pid = getpid();
  h.s->saved = saved;
  h.s->end_row = SCREEN_ROWS;
  shadow_reset(h.s->shadow);
  gfx_shadow_reset(h.s->gfx);
  h.owner = h.fresh = true;
  return h;
}

void terminal_session_close(SessionHandle& h) {
  if (h.s) munmap(h.s, sizeof(TerminalSession));
  h.s = nullptr;
}

}  // namespace pc
