// The installer's copier on a big file against `cp` of the same file, in
// the same run on the same fresh machine. The installer runs for real (through
// dospc, headless) once with one of its nineteen sources big and once with
// all of them small; the difference is the time copy_file took for the big
// file.
//
//   bench_install_copy [MiB] [rounds]     (defaults: 256 MiB, 3 rounds; best round counts)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_machine.h"

namespace fs = std::filesystem;

namespace {

const char* const kSources[] = {
    "litt.chr",    "trip.chr",    "egavga.bgi", "lumvex4.exe", "kivret4.exe", "bostar4.exe", "pextro.exe",
    "sovlan.exe",  "pref.ini",    "fembly.txt", "trelmo4.doc", "trelmo4.hlp", "trelmo.run",  "gremp4.exe",
    "nulvar.exe",  "vuspek.exe",  "twindel.exe", "readme.txt", "kwevon.bat",
};
const char* const kBig = "trelmo4.hlp";
const char* const kBigHost = "TRELMO4.HLP";  // its copy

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
  std::string dir;
  if (!bench::fresh_machine("bench_install_copy", dir, false)) return 1;
  std::string c = dir + "/drives/c/";
  fs::create_directories(c + "DIST");
  for (const char* name : kSources)
    if (!bench::write_pattern_file(c + "DIST/" + name, 4096)) return 1;
  bench::write_pattern_file(c + "DIST/VIEW.ID", 0);
  std::string big = dir + "/big.bin";
  if (!bench::write_pattern_file(big, (size_t)mib << 20)) {
    std::fprintf(stderr, "bench_install_copy: cannot write the big file\n");
    return 1;
  }

  // A whole installation: the introduction's key, then the success key; it
  // ends with the restart.
  auto install = [&] {
    fs::remove(c + "CONFIG.SYS", ec);
    fs::remove(c + "CONFIG.$$$", ec);
    fs::remove_all(c + "TRELMO4", ec);
    bench::write_pattern_file(c + "CONFIG.SYS", 10);
    return bench::timed_command("bench_install_copy",
                                {bin + "/dospc", "--headless", "--machine", dir, "--keys", "{wait}x{wait}k", "--set",
                                 "dos.cwd=C:\\DIST", "--", bin + "/installer"},
                                125);
  };

  double best_small = 1e9, best_big = 1e9, best_cp = 1e9, best_floor = 1e9;
  for (int r = 0; r < rounds; r++) {
    fs::remove(c + "DIST/" + kBig, ec);  // a link to the big file: never write through it
    fs::copy_file(c + "DIST/kwevon.bat", c + "DIST/" + kBig, ec);
    best_small = std::min(best_small, install());
    fs::remove(c + "DIST/" + kBig, ec);
    if (::link(big.c_str(), (c + "DIST/" + kBig).c_str()) != 0) return 1;
    best_big = std::min(best_big, install());
    fs::remove(dir + "/cp.bin", ec);
    best_cp = std::min(best_cp, bench::timed_command("bench_install_copy", {"cp", big, dir + "/cp.bin"}, 0));
    fs::remove(dir + "/floor.bin", ec);
    double floor = bench::c_byte_loop_copy(big, dir + "/floor.bin");
    if (floor < 0) {
      std::fprintf(stderr, "bench_install_copy: the C byte loop failed\n");
      return 1;
    }
    best_floor = std::min(best_floor, floor);
  }
  // The installer's new files have upper-case host names.
  bool ok = bench::same_files(big, c + "TRELMO4/" + kBigHost) && bench::same_files(big, dir + "/floor.bin");
  double copy = best_big - best_small;

  std::printf("file                 %ld MiB, best of %d rounds\n", mib, rounds);
  std::printf("installer, small     %.3f s\n", best_small);
  std::printf("installer, big file  %.3f s\n", best_big);
  std::printf("copy_file            %.3f s (the difference)\n", copy);
  std::printf("C byte loop, 64 KiB  %.3f s (the floor)\n", best_floor);
  std::printf("cp                   %.3f s (the reference)\n", best_cp);
  std::printf("ratio to the floor   %.2f (goal <= 1.10)%s\n", copy / best_floor, ok ? "" : "  COPY DIFFERS");
  std::printf("ratio to cp          %.2f (floor %.2f)\n", copy / best_cp, best_floor / best_cp);

  fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}
