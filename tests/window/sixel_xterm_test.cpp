// The door in xterm as a VT340 (which speaks sixel): the terminal frontend
// asks it, draws the visual page as a sixel image, and the pixels xterm
// shows are the page's at 4:3; when text mode comes back the image is gone.
#include <gtest/gtest.h>

#include <fstream>

#include "frontend/sixel_renderer.h"
#include "platform/machine/machine.h"
#include "platform/video/ega_palette.h"
#include "tests/window/window_fixture.h"

namespace {

using testpc::Machine;
using wintest::Xvfb;

void install_door(Machine& m) {
  m.write_file("C:\\TRELMO4\\EGAVGA.BGI", testpc::read_host_file(testpc::bin_dir() + "/egavga.bgi"));
  m.write_file("C:\\TRELMO4\\TRIP.CHR", testpc::read_host_file(testpc::bin_dir() + "/trip.chr"));
  m.write_file("C:\\TRELMO4\\LITT.CHR", testpc::read_host_file(testpc::bin_dir() + "/litt.chr"));
  m.write_file("C:\\TRELMO4\\PREF.INI", "[ONSUCCESS] Welcome back\r\n[LOGLIMIT] 100\r\n");
}

int nearest_ega(uint8_t r, uint8_t g, uint8_t b) {
  int best = 0, best_d = 1 << 30;
  for (int c = 0; c < 16; ++c) {
    int dr = int(pc::EGA_PALETTE[c] >> 16) - r, dg = int((pc::EGA_PALETTE[c] >> 8) & 0xFF) - g,
        db = int(pc::EGA_PALETTE[c] & 0xFF) - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < best_d) best = c, best_d = d;
  }
  return best;
}

// The colour numbers of a w x h area at (x, y) of a captured window.
std::vector<int> area_colours(const std::string& png, int x, int y, int w, int h) {
  std::string raw = png + ".rgb";
  auto r = testpc::shell("convert " + png + " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                         std::to_string(x) + "+" + std::to_string(y) + " +repage -depth 8 rgb:" + raw);
  std::string bytes = testpc::read_host_file(raw);
  std::vector<int> out;
  if (r.first != 0 || bytes.size() != size_t(w) * size_t(h) * 3) return out;
  for (size_t i = 0; i < bytes.size(); i += 3)
    out.push_back(nearest_ega(uint8_t(bytes[i]), uint8_t(bytes[i + 1]), uint8_t(bytes[i + 2])));
  return out;
}

TEST(SixelXterm, TheDoorDecodesToThePagesPixels) {
  Xvfb x;
  if (x.display().empty() || !wintest::have_tool("xterm")) GTEST_SKIP() << "needs Xvfb, xterm, xdotool, ImageMagick";
  Machine shown, headless;
  install_door(shown);
  install_door(headless);
  // The page at the key wait, from a headless run stopped there.
  testpc::Run ref = headless.run("lumvex4");
  ASSERT_EQ(ref.status, pc::EXIT_STALLED) << ref.launcher_stderr;
  std::string err;
  pc::MachineState* st = pc::machine_map_state(headless.dir(), err);
  ASSERT_TRUE(st) << err;
  const uint8_t* visual = st->gfx_pages[st->gfx_visual_page % pc::GFX_PAGES];
  std::vector<uint8_t> page(visual, visual + pc::GFX_WIDTH * pc::GFX_HEIGHT);
  pc::machine_unmap_state(st);

  // xterm's font "fixed" has 6x13 cells: 600x520 pixels at 100x40.
  std::string script = shown.dir() + "/door.sh";
  std::ofstream(script) << "#!/bin/sh\nstty size > " << shown.dir() << "/size.txt\n"
                        << testpc::bin_dir() << "/dospc --machine " << shown.dir()
                        << " --set display.frontend=terminal " << testpc::bin_dir() << "/lumvex4 2> " << shown.dir()
                        << "/stderr.txt\nsleep 3\n";
  testpc::shell("chmod +x " + script);
  pid_t xterm = wintest::start({"xterm", "-ti", "vt340", "-fn", "fixed", "-geometry", "100x40+0+0", "-e", script},
                               x.display(), shown.dir() + "/xterm-stderr.txt");
  std::string win = x.window_of(xterm);
  ASSERT_FALSE(win.empty()) << testpc::read_host_file(shown.dir() + "/xterm-stderr.txt");
  pc::SixelSize size = pc::sixel_fit(600, 520, 13);
  ASSERT_EQ(size.w, 600);
  ASSERT_EQ(size.h, 450);
  std::vector<int> want(size_t(size.w * size.h));
  for (int y = 0; y < size.h; ++y)
    for (int x0 = 0; x0 < size.w; ++x0)
      want[size_t(y * size.w + x0)] =
          page[size_t(y * pc::GFX_HEIGHT / size.h * pc::GFX_WIDTH + x0 * pc::GFX_WIDTH / size.w)];

  // The image starts inside xterm's border of 2 pixels.
  std::string shot = shown.dir() + "/shot.png";
  long bad = -1;
  for (int i = 0; i < 100 && bad != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!x.capture(win, shot)) continue;
    std::vector<int> got = area_colours(shot, 2, 2, size.w, size.h);
    if (got.size() != want.size()) continue;
    bad = 0;
    for (size_t k = 0; k < got.size(); ++k) bad += got[k] != want[k];
  }
  EXPECT_EQ(bad, 0) << "pixels of the door that differ; terminal " << testpc::read_host_file(shown.dir() + "/size.txt");

  // A key ends the door; the text screen comes back without the picture
  // (its red door is nowhere).
  x.x("xdotool windowfocus --sync " + win + " key Return");
  long red = -1;
  for (int i = 0; i < 50 && red != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!x.capture(win, shot)) continue;
    std::vector<int> got = area_colours(shot, 2, 2, size.w, size.h);
    if (got.empty()) continue;
    red = 0;
    for (int c : got) red += c == 4;
  }
  EXPECT_EQ(red, 0) << "the image stays after text mode came back";
  EXPECT_EQ(testpc::read_host_file(shown.dir() + "/stderr.txt"), "");
  wintest::finish(xterm, 8);
}

}  // namespace
