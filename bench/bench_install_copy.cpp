// The installer's copier on a big file against `cp` of the same file, in
// the same run on the same machine. The installer runs for real (through
// dospc, headless) once with one of its nineteen sources big and once with
// all of them small; the difference is the time copy_file took for the big
// file.
//
//   bench_install_copy [MiB] [rounds]     (defaults: 256 MiB, 3 rounds; best round counts)
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const kSources[] = {
    "litt.chr",    "trip.chr",    "egavga.bgi", "lumvex4.exe", "kivret4.exe", "bostar4.exe", "pextro.exe",
    "sovlan.exe",  "pref.ini",    "fembly.txt", "trelmo4.doc", "trelmo4.hlp", "trelmo.run",  "gremp4.exe",
    "nulvar.exe",  "vuspek.exe",  "twindel.exe", "readme.txt", "kwevon.bat",
};
const char* const kBig = "trelmo4.hlp";

double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool write_file(const std::string& path, size_t bytes) {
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

// Runs argv and returns its seconds; the exit status must be `want`.
double timed(const std::vector<std::string>& words, int want) {
  std::vector<char*> argv;
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  double t0 = now_s();
  pid_t pid;
  int status = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
      !WIFEXITED(status) || WEXITSTATUS(status) != want) {
    std::fprintf(stderr, "bench_install_copy: %s did not end with %d\n", argv[0], want);
    std::exit(1);
  }
  return now_s() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  long mib = argc > 1 ? std::atol(argv[1]) : 256;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (mib <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: bench_install_copy [MiB] [rounds]\n");
    return 2;
  }
  std::error_code ec;
  std::string bin = fs::read_symlink("/proc/self/exe", ec).parent_path().string();
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/benchinst-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  std::string c = dir + "/drives/c/";
  fs::create_directories(c + "DIST");
  for (const char* name : kSources)
    if (!write_file(c + "DIST/" + name, 4096)) return 1;
  write_file(c + "DIST/VIEW.ID", 0);
  std::string big = dir + "/big.bin";
  if (!write_file(big, (size_t)mib << 20)) {
    std::fprintf(stderr, "bench_install_copy: cannot write the big file\n");
    return 1;
  }

  // A whole installation: the introduction's key, then the success key; it
  // ends with the restart.
  auto install = [&] {
    fs::remove(c + "CONFIG.SYS", ec);
    fs::remove(c + "config.sys", ec);
    fs::remove(c + "config.$$$", ec);
    fs::remove_all(c + "TRELMO4", ec);
    write_file(c + "CONFIG.SYS", 10);
    return timed({bin + "/dospc", "--headless", "--machine", dir, "--keys", "{wait}x{wait}k", "--set",
                  "dos.cwd=C:\\DIST", "--", bin + "/installer"},
                 125);
  };

  double best_small = 1e9, best_big = 1e9, best_cp = 1e9;
  for (int r = 0; r < rounds; r++) {
    fs::remove(c + "DIST/" + kBig, ec);  // a link to the big file: never write through it
    fs::copy_file(c + "DIST/kwevon.bat", c + "DIST/" + kBig, ec);
    best_small = std::min(best_small, install());
    fs::remove(c + "DIST/" + kBig, ec);
    if (::link(big.c_str(), (c + "DIST/" + kBig).c_str()) != 0) return 1;
    best_big = std::min(best_big, install());
    fs::remove(dir + "/cp.bin", ec);
    best_cp = std::min(best_cp, timed({"cp", big, dir + "/cp.bin"}, 0));
  }
  bool ok = same_files(big, c + "TRELMO4/" + kBig);
  double copy = best_big - best_small;

  std::printf("file                 %ld MiB, best of %d rounds\n", mib, rounds);
  std::printf("installer, small     %.3f s\n", best_small);
  std::printf("installer, big file  %.3f s\n", best_big);
  std::printf("copy_file            %.3f s (the difference)\n", copy);
  std::printf("cp                   %.3f s\n", best_cp);
  std::printf("ratio to cp          %.2f (goal <= 2.0)%s\n", copy / best_cp, ok ? "" : "  COPY DIFFERS");

  fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}
