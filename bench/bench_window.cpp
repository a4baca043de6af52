// The window's software picture and the sixel picture, against references
// in the same run:
//   1. a full text redraw (every cell a glyph and colours, the cursor) and
//      a graphics page, drawn and scaled to 1280x960 (2x) as the window does
//      at each frame (goal under 2 ms), against writing every pixel of that
//      frame once;
//   2. the bytes of a sixel frame of the logon door (each page it flips to,
//      at 640x480 and at xterm's 600x450), against the half-block picture of
//      the same page on an 80x25 terminal, and the encoding time.
//
//   bench_window [rounds]     (default 200; the best round counts)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontend/gfx_renderer.h"
#include "frontend/pc_font.h"
#include "frontend/screen_picture.h"
#include "frontend/sixel_renderer.h"
#include "platform/machine/machine.h"
#include "bench/bench_machine.h"

namespace fs = std::filesystem;

namespace {

using bench::now_s;
using bench::best_of;

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/benchpc-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  // The door's pages as the logon screen leaves them at its key wait.
  fs::path t4 = fs::path(dir) / "drives/c/TRELMO4";
  fs::create_directories(t4);
  fs::copy_file(bin / "egavga.bgi", t4 / "EGAVGA.BGI");
  fs::copy_file(bin / "trip.chr", t4 / "TRIP.CHR");
  fs::copy_file(bin / "litt.chr", t4 / "LITT.CHR");
  std::FILE* pref = std::fopen((t4 / "PREF.INI").c_str(), "wb");
  if (!pref) return 1;
  std::fputs("[ONSUCCESS] Welcome back\r\n[LOGLIMIT] 100\r\n", pref);
  std::fclose(pref);
  std::string cmd = (bin / "dospc").string() + " --headless --machine " + dir + " " + (bin / "lumvex4").string() +
                    " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) == -1) return 1;
  std::string err;
  pc::MachineState* st = pc::machine_map_state(dir, err);
  auto font = std::make_unique<pc::PcFont>();
  if (!st || !pc::pc_font_load(pc::pc_font_path(), *font, err)) {
    std::fprintf(stderr, "bench_window: %s\n", err.c_str());
    return 1;
  }
  auto text = std::make_unique<pc::MachineState>(*st);
  text->video_mode = 3;
  for (int i = 0; i < pc::SCREEN_ROWS * pc::SCREEN_COLS; ++i) {
    text->video[2 * i] = uint8_t(i * 7);
    text->video[2 * i + 1] = uint8_t(i * 13);
  }
  text->cursor_visible = 1;

  const int w = 2 * pc::SHOWN_W, h = 2 * pc::SHOWN_H;
  std::vector<uint32_t> frame(size_t(w) * size_t(h));
  auto pic = std::make_unique<pc::Picture>();
  volatile uint32_t sink = 0;
  double reference = best_of(rounds, [&] {
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i);
    sink = sink + frame[12345];
  });
  double text_ms = best_of(rounds, [&] {
    pc::picture_of_machine(text.get(), *font, {}, *pic);
    pc::picture_scale(*pic, frame.data(), w, h, w);
    sink = sink + frame[12345];
  });
  double gfx_ms = best_of(rounds, [&] {
    pc::picture_of_machine(st, *font, {}, *pic);
    pc::picture_scale(*pic, frame.data(), w, h, w);
    sink = sink + frame[12345];
  });
  std::printf("reference (write a 1280x960 frame): %.3f ms\n", reference * 1e3);
  std::printf("text screen, 2x:                    %.3f ms  (%.1f x reference; goal under 2 ms)\n", text_ms * 1e3,
              text_ms / reference);
  std::printf("graphics page, 2x:                  %.3f ms  (%.1f x reference; goal under 2 ms)\n", gfx_ms * 1e3,
              gfx_ms / reference);

  std::printf("\nsixel frames of the door (bytes), against the 80x25 half-block picture:\n");
  for (int p = 0; p < pc::GFX_PAGES; ++p) {
    const uint8_t* page = st->gfx_pages[p];
    auto shadow = std::make_unique<pc::GfxShadow>();
    pc::gfx_shadow_reset(*shadow);
    std::string blocks;
    pc::render_gfx_frame(page, 80, 25, *shadow, blocks);
    std::string small, large;
    pc::sixel_encode_page(page, 600, 450, small);
    pc::sixel_encode_page(page, 640, 480, large);
    std::printf("  page %d: 600x450 %6zu, 640x480 %6zu, half blocks %5zu  (%.1f x)\n", p, small.size(), large.size(),
                blocks.size(), double(large.size()) / double(blocks.size()));
  }
  std::string out;
  double encode = best_of(rounds / 4 + 1, [&] {
    out.clear();
    pc::sixel_encode_page(st->gfx_pages[3], 640, 480, out);
  });
  std::printf("encoding a 640x480 door frame: %.3f ms\n", encode * 1e3);
  pc::machine_unmap_state(st);
  fs::remove_all(dir);
  return 0;
}
