// PNG dumps of the graphics pages, through libpng when the build found it.
#include "platform/recorder/graphics_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/video/ega_palette.h"

#ifdef DOSPC_HAVE_PNG
#include <csetjmp>

#include "platform/recorder/png_library.h"
#endif

namespace pc {

// `row` is called once for each y from 0 to h - 1 and must return w bytes, each a palette index of
// 0-15, valid until that row is written. `what` only begins the message used when libpng is not
// available.
bool write_ega_png(const std::string& path, int w, int h, const std::function<const uint8_t*(int y)>& row,
                   const std::string& what, std::string& err) {
#ifdef DOSPC_HAVE_PNG
  std::string why;
  const PngLibrary* lib = png_library(why);
  if (!lib) {
    err = what + " skipped: " + why;
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    err = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // With null error handlers libpng uses its own, which jumps back to the setjmp below instead of
  // returning an error. No libpng call that can fail may therefore be moved above the setjmp.
  png_structp png = lib->png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? lib->png_create_info_struct(png) : nullptr;
  // png_jmpbuf(png), through the loaded library.
  if (!info || setjmp(*lib->png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
    // Reached when a structure could not be created and after a jump from any later libpng call.
    // The destroy function accepts null pointers, so one cleanup serves both cases.
    lib->png_destroy_write_struct(&png, &info);
    std::fclose(f);
    err = "libpng failed on " + path;
    return false;
  }
  lib->png_init_io(png, f);
  lib->png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) {
    // Entries are laid out as 0xRRGGBB and png_byte keeps the low eight bits: 0xAA5500 gives red
    // 0xAA, green 0x55 and blue 0x00.
    colours[i].red = png_byte(pc::EGA_PALETTE[i] >> 16);
    colours[i].green = png_byte(pc::EGA_PALETTE[i] >> 8);
    colours[i].blue = png_byte(pc::EGA_PALETTE[i]);
  }
  lib->png_set_PLTE(png, info, colours, 16);
  lib->png_write_info(png, info);
  for (int y = 0; y < h; ++y) lib->png_write_row(png, const_cast<png_bytep>(row(y)));
  lib->png_write_end(png, nullptr);
  lib->png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only now, so a full disk can first show up as a failed close.
  if (std::fclose(f) != 0) {
    err = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
#else
  (void)path;
  (void)w;
  (void)h;
  (void)row;
  err = what + " skipped: dospc was built without libpng";
  return false;
#endif
}

bool write_page_png(const pc::MachineState* st, int page, const std::string& path, std::string& err) {
  if (page < 0 || page >= pc::GFX_PAGES) {
    err = "no graphics page " + std::to_string(page);
    return false;
  }
  // Pixels are stored row after row, so row 199 starts at 199 * 640 = 127360 of the page's 128000
  // bytes.
  return write_ega_png(
      path, pc::GFX_WIDTH, pc::GFX_HEIGHT, [&](int y) { return &st->gfx_pages[page][y * pc::GFX_WIDTH]; },
      "graphics page dumps", err);
}

// When no page has a pixel other than colour 0, nothing is written and the result is still true.
// One such pixel on one page is enough for all four to be dumped.
bool write_graphics_dump(const pc::MachineState* st, const std::string& prefix, std::string& err) {
  bool drawn = false;
  for (int p = 0; p < pc::GFX_PAGES && !drawn; ++p)
    for (int i = 0; i < pc::GFX_WIDTH * pc::GFX_HEIGHT; ++i)
      if (st->gfx_pages[p][i]) {
        drawn = true;
        break;
      }
  if (!drawn) return true;
#ifndef DOSPC_HAVE_PNG
  // Here `err` is set although the result is true, so a caller that wants to show the notice must
  // look at `err` as well.
  err = "graphics page dumps skipped: dospc was built without libpng";
  return true;
#endif
  // Prefix "run" gives run.page0.png to run.page3.png. The first failure stops the loop, and pages
  // written before it stay on disk.
  for (int p = 0; p < pc::GFX_PAGES; ++p)
    if (!write_page_png(st, p, prefix + ".page" + std::to_string(p) + ".png", err)) return false;
  return true;
}

}  // namespace pc
