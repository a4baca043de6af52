// The machine lock: flock on DIR/machine.lock, shared down the run's
// process tree through an inherited descriptor.
#include "platform/machine/machine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace pc {
namespace {

constexpr const char* kLockFile = "machine.lock";

// The descriptor named in the environment when it is open on `path`'s
// file: this process was started within the run that holds the lock.
bool inherited(const std::string& path) {
  const char* named = std::getenv(MACHINE_LOCK_ENV);
  if (!named || !*named) return false;
  char* end = nullptr;
  long fd = std::strtol(named, &end, 10);
  if (*end || fd < 0 || fd > 1 << 20) return false;
  struct stat held {}, file {};
  return fstat(int(fd), &held) == 0 && ::stat(path.c_str(), &file) == 0 && held.st_dev == file.st_dev &&
         held.st_ino == file.st_ino;
}

std::string holder_of(int fd) {
  char buf[32] = {};
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  long pid = n > 0 ? std::strtol(buf, nullptr, 10) : 0;
  return pid > 0 ? std::to_string(pid) : "unknown";
}

}  // namespace

bool machine_lock(const std::string& dir, std::string& err) {
  std::string path = (fs::path(dir) / kLockFile).string();
  if (inherited(path)) return true;
  // Not closed on exec: the programs of the run inherit the lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) {
    err = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      err = "machine " + dir + " is in use (dospc process " + holder_of(fd) + ")";
    } else {
      err = "cannot lock " + path + ": " + std::strerror(errno);
    }
    ::close(fd);
    return false;
  }
  std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
    err = "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  setenv(MACHINE_LOCK_ENV, std::to_string(fd).c_str(), 1);
  return true;  // held until this process and its programs have ended
}

}  // namespace pc
