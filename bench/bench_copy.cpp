// A byte-at-a-time copy through DOS byte streams against `cp` of the same
// file, in the same run on the same fresh machine.
//
//   bench_copy [MiB] [rounds]     (defaults: 256 MiB, 3 rounds; best round counts)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_machine.h"
#include "platform/dos_stream.h"
#include "platform/machine/machine.h"

using bench::now_s;

namespace {

// The copy a DOS program would write: one byte read and one written per
// step, each result checked, through byte streams; with a reader and writer
// (as the installer's copier does) or with dos_fgetc / dos_fputc.
double dos_copy(const char* from, const char* to, bool loop_api) {
  double t0 = now_s();
  DOSFILE* in = dos_fopen(from, "rb");
  DOSFILE* out = dos_fopen(to, "wb");
  if (!in || !out) {
    std::fprintf(stderr, "bench_copy: cannot open the DOS files\n");
    std::exit(1);
  }
  bool failed = false;
  if (loop_api) {
    DosReader reader(in);
    DosWriter writer(out);
    for (int c; (c = reader.get()) != DOS_EOF;)
      if (writer.put(c) == DOS_EOF) {
        failed = true;
        break;
      }
  } else {
    for (int c; (c = dos_fgetc(in)) != DOS_EOF;)
      if (dos_fputc(c, out) == DOS_EOF) {
        failed = true;
        break;
      }
  }
  if (dos_ferror(in)) failed = true;
  dos_fclose(in);
  if (dos_fclose(out) != 0 || failed) {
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
  return bench::timed_command("bench_copy", {"cp", from, to}, 0);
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
  if (!bench::fresh_machine("bench_copy", dir, true)) return 1;
  std::string c = dir + "/drives/c/";
  if (!bench::write_pattern_file(c + "BIG.BIN", (size_t)mib << 20)) {
    std::fprintf(stderr, "bench_copy: cannot write the source file\n");
    return 1;
  }

  double best_dos = 1e9, best_fgetc = 1e9, best_cp = 1e9, best_stdio = 1e9, best_floor = 1e9;
  for (int r = 0; r < rounds; r++) {
    for (const char* name : {"COPY.BIN", "FGETC.BIN", "CP.BIN", "STDIO.BIN", "FLOOR.BIN"}) ::unlink((c + name).c_str());
    best_dos = std::min(best_dos, dos_copy("C:\\BIG.BIN", "C:\\COPY.BIN", true));
    best_fgetc = std::min(best_fgetc, dos_copy("C:\\BIG.BIN", "C:\\FGETC.BIN", false));
    best_cp = std::min(best_cp, host_cp(c + "BIG.BIN", c + "CP.BIN"));
    best_stdio = std::min(best_stdio, host_stdio(c + "BIG.BIN", c + "STDIO.BIN"));
    double floor = bench::c_byte_loop_copy(c + "BIG.BIN", c + "FLOOR.BIN");
    if (floor < 0) {
      std::fprintf(stderr, "bench_copy: the C byte loop failed\n");
      return 1;
    }
    best_floor = std::min(best_floor, floor);
  }
  bool ok = true;
  for (const char* name : {"COPY.BIN", "FGETC.BIN", "CP.BIN", "FLOOR.BIN"})
    ok = ok && bench::same_files(c + "BIG.BIN", c + name);

  std::printf("file                  %ld MiB, best of %d rounds\n", mib, rounds);
  std::printf("dos reader/writer     %.3f s\n", best_dos);
  std::printf("dos fgetc/fputc       %.3f s\n", best_fgetc);
  std::printf("C byte loop, 64 KiB   %.3f s (the floor)\n", best_floor);
  std::printf("cp                    %.3f s (the reference)\n", best_cp);
  std::printf("host getc/putc        %.3f s\n", best_stdio);
  std::printf("ratio to the floor    %.2f (goal <= 1.10)%s\n", best_dos / best_floor, ok ? "" : "  COPY DIFFERS");
  std::printf("ratio to cp           %.2f (floor %.2f)\n", best_dos / best_cp, best_floor / best_cp);
  std::printf("fgetc/fputc to floor  %.2f\n", best_fgetc / best_floor);
  std::printf("ratio to host getc    %.2f\n", best_dos / best_stdio);

  pc::machine_detach();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return ok ? 0 : 1;
}
