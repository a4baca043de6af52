// The door animation's drawing: frames 1-8 as the logon screen draws them
// onto hidden pages, and a flood fill of the whole screen, each against a
// reference in the same run: writing every pixel of one page once.
//
//   bench_door [rounds]     (default 200; the best round counts)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "logon/logon.h"
#include "platform/graphics.h"
#include "platform/machine/machine.h"
#include "bench/bench_machine.h"

namespace fs = std::filesystem;

namespace {

using bench::now_s;
using bench::best_of;

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/benchpc-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  std::string err;
  fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  fs::create_directories(fs::path(dir) / "drives/c/BGI");
  fs::copy_file(bin / "egavga.bgi", fs::path(dir) / "drives/c/BGI/egavga.bgi");
  if (!pc::machine_open(dir, {}, true, err) || gfx_init(GFX_EGA, GFX_EGALO, "C:\\BGI") != GFX_OK) {
    std::fprintf(stderr, "bench_door: cannot start graphics: %s\n", err.c_str());
    return 1;
  }

  volatile uint8_t sink = 0;
  double reference = best_of(rounds, [&] {
    uint8_t* page = pc::proc().st->gfx_pages[1];
    for (int i = 0; i < 640 * 200; ++i) page[i] = uint8_t(i & 15);
    sink = sink + page[12345];
  });
  double frames = best_of(rounds, [] {
    for (int f = 1; f <= 8; ++f) {
      gfx_set_active_page(f < 3 ? f : 3);
      if (f == 4) gfx_clear_device();
      frame_number = f;
      draw_frame();
    }
  });
  double fill = best_of(rounds, [] {
    gfx_set_active_page(0);
    gfx_clear_device();
    gfx_set_fill_style(GFX_WIDE_DOT_FILL, 15);
    gfx_flood_fill(320, 100, 7);
  });
  std::printf("reference (write one page): %.3f ms\n", reference * 1e3);
  std::printf("frames 1-8:                 %.3f ms  (%.1f x reference; goal under 5 ms)\n", frames * 1e3,
              frames / reference);
  std::printf("flood fill, whole screen:   %.3f ms  (%.1f x reference)\n", fill * 1e3, fill / reference);
  pc::machine_detach();
  fs::remove_all(dir);
  return 0;
}
