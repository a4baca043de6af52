// What the copy benchmarks share: a fresh machine in a temporary directory,
// a big file of pseudo-random bytes, a byte comparison of two host files and
// the timing of a host command.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

extern char** environ;

namespace bench {

inline double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The shortest of `rounds` runs of f, in seconds.
template <class F>
double best_of(int rounds, F f) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    double t0 = now_s();
    f();
    best = std::min(best, now_s() - t0);
  }
  return best;
}

// Makes a machine with the default settings in a new directory under
// $TMPDIR (or /tmp) and puts its path into `dir`. With `attach`, this
// process becomes a program running on it, so that it can call the DOS
// services itself; without, the machine is left for dospc to run programs on.
inline bool fresh_machine(const char* who, std::string& dir, bool attach) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/benchpc-XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "%s: cannot make a temporary directory\n", who);
    return false;
  }
  dir = tmpl;
  std::string err;
  if (!pc::machine_create(dir, err)) {
    std::fprintf(stderr, "%s: %s\n", who, err.c_str());
    return false;
  }
  if (!attach) return true;
  if (!pc::machine_open(dir, {}, true, err)) {
    std::fprintf(stderr, "%s: %s\n", who, err.c_str());
    return false;
  }
  return true;
}

// A host file of `bytes` pseudo-random bytes (every value among them).
inline bool write_pattern_file(const std::string& path, size_t bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<unsigned char> chunk(1 << 20);
  uint32_t x = 12345;
  for (unsigned char& c : chunk) c = (unsigned char)((x = x * 1103515245 + 12345) >> 16);
  for (size_t done = 0; done < bytes;) {
    size_t n = std::min(chunk.size(), bytes - done);
    if (::write(fd, chunk.data(), n) != (ssize_t)n) return ::close(fd), false;
    done += n;
  }
  return ::close(fd) == 0;
}

inline bool same_files(const std::string& a, const std::string& b) {
  int fa = ::open(a.c_str(), O_RDONLY), fb = ::open(b.c_str(), O_RDONLY);
  struct stat sa, sb;
  bool same = fa >= 0 && fb >= 0 && fstat(fa, &sa) == 0 && fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
  if (same && sa.st_size > 0) {
    void* ma = mmap(nullptr, sa.st_size, PROT_READ, MAP_PRIVATE, fa, 0);
    void* mb = mmap(nullptr, sb.st_size, PROT_READ, MAP_PRIVATE, fb, 0);
    same = ma != MAP_FAILED && mb != MAP_FAILED && std::memcmp(ma, mb, sa.st_size) == 0;
    if (ma != MAP_FAILED) munmap(ma, sa.st_size);
    if (mb != MAP_FAILED) munmap(mb, sb.st_size);
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

// Runs the command (looked up along PATH) and returns its seconds; the
// benchmark ends when it cannot start or ends with another status than `want`.
inline double timed_command(const char* who, const std::vector<std::string>& words, int want) {
  std::vector<char*> argv;
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  double t0 = now_s();
  pid_t pid;
  int status = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
      !WIFEXITED(status) || WEXITSTATUS(status) != want) {
    std::fprintf(stderr, "%s: %s did not end with %d\n", who, argv[0], want);
    std::exit(1);
  }
  return now_s() - t0;
}

// The floor of a byte-at-a-time copy: a plain C loop over 64 KiB buffers
// with its cursors in registers, one byte read and one written per step and
// each checked, the host reads and writes out of line. Returns the seconds,
// or a negative number when the copy failed.
namespace floor_copy {
constexpr size_t CHUNK = 64 * 1024;
[[gnu::noinline]] inline long refill(int fd, unsigned char* buf) {
  ssize_t n;
  do n = ::read(fd, buf, CHUNK);
  while (n < 0 && errno == EINTR);
  return n;
}
[[gnu::noinline]] inline bool drain(int fd, const unsigned char* buf, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    buf += w;
    n -= (size_t)w;
  }
  return true;
}
}  // namespace floor_copy

inline double c_byte_loop_copy(const std::string& from, const std::string& to) {
  using namespace floor_copy;
  double t0 = now_s();
  int in = ::open(from.c_str(), O_RDONLY), out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return -1;
  static unsigned char ib[CHUNK], ob[CHUNK];
  size_t rpos = 0, rlen = 0, wpos = 0;
  bool ok = true;
  for (;;) {
    int c;
    if (rpos < rlen) {
      c = ib[rpos++];
    } else {
      long n = refill(in, ib);
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      rlen = (size_t)n;
      rpos = 1;
      c = ib[0];
    }
    if (wpos == CHUNK) {
      if (!drain(out, ob, wpos)) {
        ok = false;
        break;
      }
      wpos = 0;
    }
    ob[wpos++] = (unsigned char)c;
  }
  if (ok) ok = drain(out, ob, wpos);
  ::close(in);
  if (::close(out) != 0) ok = false;
  return ok ? now_s() - t0 : -1;
}

}  // namespace bench
