// A byte-at-a-time copy through DOS byte streams against `cp` of the same
// file, in the same run on the same fresh machine.
//
//   bench_copy [MiB] [rounds]     (defaults: 256 MiB, 3 rounds; best round counts)
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_stream.h"
#include "platform/machine.h"

extern char** environ;

namespace {

double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool fresh_machine(std::string& dir) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/benchpc-XXXXXX";
  if (!mkdtemp(tmpl.data())) return false;
  dir = tmpl;
  std::string err;
  pc::SettingMap settings;
  if (!pc::machine_create(dir, err) || !pc::machine_load_settings(dir, {}, settings, err)) {
    std::fprintf(stderr, "bench_copy: %s\n", err.c_str());
    return false;
  }
  pc::MachineState* st = pc::machine_map_state(dir, err);
  if (!st) return false;
  bool ok = pc::machine_begin_run(st, dir, settings, true, err);
  pc::machine_unmap_state(st);
  if (!ok || !pc::machine_attach(dir, err)) {
    std::fprintf(stderr, "bench_copy: %s\n", err.c_str());
    return false;
  }
  return true;
}

bool write_source(const std::string& path, size_t bytes) {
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

bool same_files(const std::string& a, const std::string& b) {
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

// The copy a DOS program would write: fgetc / fputc through byte streams.
double dos_copy(const char* from, const char* to) {
  double t0 = now_s();
  DOSFILE* in = dos_fopen(from, "rb");
  DOSFILE* out = dos_fopen(to, "wb");
  if (!in || !out) {
    std::fprintf(stderr, "bench_copy: cannot open the DOS files\n");
    std::exit(1);
  }
  for (int c; (c = dos_fgetc(in)) != DOS_EOF;) dos_fputc(c, out);
  dos_fclose(in);
  if (dos_fclose(out) != 0) {
    std::fprintf(stderr, "bench_copy: the DOS copy failed\n");
    std::exit(1);
  }
  return now_s() - t0;
}

// The same byte loop through the host C library's unlocked getc/putc: what a
// per-byte stream interface costs at best on this machine.
double host_stdio(const std::string& from, const std::string& to) {
  double t0 = now_s();
  FILE* in = std::fopen(from.c_str(), "rb");
  FILE* out = std::fopen(to.c_str(), "wb");
  if (!in || !out) {
    std::fprintf(stderr, "bench_copy: cannot open the host files\n");
    std::exit(1);
  }
  for (int c; (c = getc_unlocked(in)) != EOF;) putc_unlocked(c, out);
  std::fclose(in);
  if (std::fclose(out) != 0) std::exit(1);
  return now_s() - t0;
}

double host_cp(const std::string& from, const std::string& to) {
  double t0 = now_s();
  const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
  pid_t pid;
  int status = 0;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
      waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_copy: cp failed\n");
    std::exit(1);
  }
  return now_s() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  long mib = argc > 1 ? std::atol(argv[1]) : 256;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (mib <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: bench_copy [MiB] [rounds]\n");
    return 2;
  }
  std::string dir;
  if (!fresh_machine(dir)) return 1;
  std::string c = dir + "/drives/c/";
  if (!write_source(c + "BIG.BIN", (size_t)mib << 20)) {
    std::fprintf(stderr, "bench_copy: cannot write the source file\n");
    return 1;
  }

  double best_dos = 1e9, best_cp = 1e9, best_stdio = 1e9;
  for (int r = 0; r < rounds; r++) {
    ::unlink((c + "COPY.BIN").c_str());
    ::unlink((c + "CP.BIN").c_str());
    ::unlink((c + "STDIO.BIN").c_str());
    best_dos = std::min(best_dos, dos_copy("C:\\BIG.BIN", "C:\\COPY.BIN"));
    best_cp = std::min(best_cp, host_cp(c + "BIG.BIN", c + "CP.BIN"));
    best_stdio = std::min(best_stdio, host_stdio(c + "BIG.BIN", c + "STDIO.BIN"));
  }
  bool ok = same_files(c + "BIG.BIN", c + "COPY.BIN") && same_files(c + "BIG.BIN", c + "CP.BIN");

  std::printf("file            %ld MiB, best of %d rounds\n", mib, rounds);
  std::printf("dos fgetc/fputc %.3f s\n", best_dos);
  std::printf("cp              %.3f s\n", best_cp);
  std::printf("host getc/putc  %.3f s\n", best_stdio);
  std::printf("ratio to cp     %.2f (goal <= 2.0)%s\n", best_dos / best_cp, ok ? "" : "  COPY DIFFERS");
  std::printf("ratio to host getc/putc %.2f\n", best_dos / best_stdio);

  pc::machine_detach();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return ok ? 0 : 1;
}
