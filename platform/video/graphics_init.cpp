// Detection, the start of graphics with the EGA/VGA driver file, the pages
// and the way back to text mode.
#include <cstring>
#include <memory>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"
#include "platform/video/graphics_context.h"
#include "platform/video/graphics_formats.h"
#include "platform/program.h"
#include "platform/events/machine_events.h"

namespace pc {
namespace {

constexpr uint8_t GRAPHICS_MODE = 0x0E;  // BIOS mode of the 640x200, 16-colour EGA mode

void trace_mode(int mode) { MachineEvent(EV_GFX_MODE).num("mode", mode).raise(); }

// FNV-1a of a page, so that the trace tells which picture each flip shows.
std::string page_hash(const uint8_t* page) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) h = (h ^ page[i]) * 1099511628211ull;
  char buf[17];
  // Sixteen zero-padded digits and the terminator fill buf exactly.
  std::snprintf(buf, sizeof buf, "%016llx", (unsigned long long)h);
  return buf;
}

void show() { MachineEvent(EV_SCREEN).raise(); }

// Checks the driver file and that it offers `mode` as the 640x200,
// 16-colour mode with four pages this machine has.
int check_driver(const std::vector<unsigned char>& f, int driver, int mode) {
  // The length test comes first because the header fields and the trailing CRC are read without
  // further checks.
  if (f.size() < GFX_DRIVER_HEADER + 4 || std::memcmp(f.data(), GFX_DRIVER_MAGIC, 8) != 0) return GFX_INVALID_DRIVER;
  if (gfx_crc32(f.data(), f.size() - 4) != gfx_u32(&f[f.size() - 4])) return GFX_INVALID_DRIVER;
  unsigned number = gfx_u16(&f[40]), modes = gfx_u16(&f[42]);
  // The mode count must account for the exact file length, which keeps the table reads below in
  // bounds: one mode means 44 + 10 + 4 = 58 bytes.
  if (number != GFX_EGA || f.size() != GFX_DRIVER_HEADER + modes * GFX_DRIVER_MODE + 4) return GFX_INVALID_DRIVER;
  for (unsigned i = 0; i < modes; ++i) {
    const unsigned char* m = &f[GFX_DRIVER_HEADER + i * GFX_DRIVER_MODE];
    if (int(gfx_u16(m)) != mode) continue;
    bool fits = gfx_u16(m + 2) == GFX_WIDTH && gfx_u16(m + 4) == GFX_HEIGHT && gfx_u16(m + 6) == 16 &&
                gfx_u16(m + 8) == GFX_PAGES;
    // The first entry with the wanted number decides; a later duplicate is not considered.
    return fits ? GFX_OK : GFX_INVALID_MODE;
  }
  (void)driver;
  return GFX_INVALID_MODE;
}

}  // namespace

// Created on first use, so gfx_init and gfx_result can run before graphics is started. The cast
// relies on the process's gfx slot holding a GfxContext.
GfxContext& gfx_ctx() {
  Process& p = proc();
  if (!p.gfx) p.gfx = std::make_unique<GfxContext>();
  return static_cast<GfxContext&>(*p.gfx);
}

GfxContext& gfx_require() {
  GfxContext& g = gfx_ctx();
  if (!g.initialised) {
    con_put_text("\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
    dos_exit(255);
  }
  return g;
}

uint8_t* gfx_active_pixels() {
  MachineState* st = proc().st;
  // The modulo keeps the index inside the page array whatever number the machine state holds. The
  // pointer belongs to one page, so fetch it again after a page change.
  return st->gfx_pages[st->gfx_active_page % GFX_PAGES];
}

std::string gfx_join_path(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  char last = dir.back();
  // A bare drive such as "A:" gets no backslash, because that would turn its current directory
  // into the root.
  return last == '\\' || last == '/' || last == ':' ? dir + name : dir + "\\" + name;
}

bool gfx_read_dos_file(const std::string& path, std::vector<unsigned char>& out) {
  int h = dos_open(path.c_str(), DOS_O_RDONLY);
  if (h < 0) return false;
  out.clear();
  unsigned char buf[4096];
  int n;
  while ((n = dos_read(h, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  dos_close(h);
  // The loop ends on 0 at end of file or on a negative error, and only the first counts as
  // success. After a read error, out still holds the part already read.
  return n == 0;
}

}  // namespace pc

using namespace pc;

int gfx_detect(void) {
  static const struct {
    const char* name;
    int adapter;
  } adapters[] = {
      {"vga", GFX_VGA},         {"ega", GFX_EGA},          {"ega64", GFX_EGA64},       {"egamono", GFX_EGAMONO},
      {"cga", GFX_CGA},         {"mcga", GFX_MCGA},        {"hercules", GFX_HERCMONO}, {"ibm8514", GFX_IBM8514},
      {"pc3270", GFX_PC3270},
  };
  // The match is exact, including case; any other setting counts as no adapter.
  const std::string& name = setting("display.adapter");
  for (const auto& a : adapters)
    if (name == a.name) return a.adapter;
  return GFX_NOT_DETECTED;
}

int gfx_init(int driver, int mode, const char* dir) {
  GfxContext& g = gfx_ctx();
  int adapter = gfx_detect();
  // Detection replaces the caller's mode as well as the driver.
  if (driver == GFX_DETECT) {
    driver = adapter;
    mode = GFX_EGALO;
  }
  int result = GFX_OK;
  // From here each check runs only while result is still GFX_OK, so the first failure is the one
  // reported. A VGA adapter accepts the EGA driver, but not the reverse.
  if (adapter != GFX_EGA && adapter != GFX_VGA) result = GFX_NOT_DETECTED;
  else if (driver != GFX_EGA && driver != GFX_VGA) result = GFX_INVALID_DRIVER;
  else if (driver == GFX_VGA && adapter != GFX_VGA) result = GFX_NOT_DETECTED;
  std::vector<unsigned char> file;
  std::string folder = dir ? dir : "";
  if (result == GFX_OK && !gfx_read_dos_file(gfx_join_path(folder, "egavga.bgi"), file)) result = GFX_FILE_NOT_FOUND;
  if (result == GFX_OK) result = check_driver(file, driver, mode);
  if (result != GFX_OK) {
    // Nothing but the result has changed yet, so a failed call leaves a running graphics session
    // usable.
    g.result = result;
    return result;
  }

  MachineState* st = proc().st;
  video_settle();
  // Resets colours, styles, position and loaded fonts in place, so references from gfx_ctx stay
  // valid. The fields set below must follow it.
  g = GfxContext();
  g.initialised = g.graphics_shown = true;
  g.dir = folder;
  // When graphics is started again without a close, the mode in force is the graphics mode itself;
  // saving it would make gfx_restore_text_mode return to graphics, so mode 3 is used.
  g.text_mode = st->video_mode == GRAPHICS_MODE ? 3 : st->video_mode;
  std::memset(st->gfx_pages, 0, sizeof st->gfx_pages);
  st->gfx_active_page = st->gfx_visual_page = 0;
  st->video_mode = GRAPHICS_MODE;
  trace_mode(GRAPHICS_MODE);
  show();
  return GFX_OK;
}

// Reading clears the code, so a caller that needs it twice must keep a copy.
int gfx_result(void) {
  GfxContext& g = gfx_ctx();
  int r = g.result;
  g.result = GFX_OK;
  return r;
}

const char* gfx_error_text(int result) {
  switch (result) {
    case GFX_OK: return "No error";
    case GFX_NO_INIT: return "(BGI) graphics not installed";
    case GFX_NOT_DETECTED: return "Graphics hardware not detected";
    case GFX_FILE_NOT_FOUND: return "Device driver file not found";
    case GFX_INVALID_DRIVER: return "Invalid device driver file";
    case GFX_FONT_NOT_FOUND: return "Font file not found";
    case GFX_INVALID_MODE: return "Invalid graphics mode for selected driver";
    case GFX_INVALID_FONT: return "Invalid font file";
    case GFX_INVALID_FONT_NUM: return "Invalid font number";
    default: return "Graphics error";
  }
}

void gfx_set_active_page(int page) {
  gfx_require();
  // An invalid page is ignored without setting the result.
  if (page < 0 || page >= GFX_PAGES) return;
  proc().st->gfx_active_page = uint32_t(page);
}

void gfx_set_visual_page(int page) {
  GfxContext& g = gfx_require();
  if (page < 0 || page >= GFX_PAGES) return;
  MachineState* st = proc().st;
  st->gfx_visual_page = uint32_t(page);
  // While text is showing, the page number is remembered but no event is raised.
  if (!g.graphics_shown) return;
  MachineEvent(EV_GFX_PAGE).num("visual", page).lazy_json("hash", [&] { return "\"" + page_hash(st->gfx_pages[page]) + "\""; }).raise();
  show();
}

int gfx_get_active_page(void) {
  gfx_require();
  return int(proc().st->gfx_active_page);
}

int gfx_get_visual_page(void) {
  gfx_require();
  return int(proc().st->gfx_visual_page);
}

void gfx_clear_device(void) {
  GfxContext& g = gfx_require();
  // Clears the active page only, which need not be the visible one; colours and styles are kept.
  std::memset(gfx_active_pixels(), 0, GFX_WIDTH * GFX_HEIGHT);
  g.cp_x = g.cp_y = 0;
  show();
}

void gfx_restore_text_mode(void) {
  GfxContext& g = gfx_require();
  if (!g.graphics_shown) return;
  // Only the shown flag drops: initialised stays true, so drawing calls still reach the pages, and
  // a second restore does nothing.
  g.graphics_shown = false;
  MachineState* st = proc().st;
  machine_text_mode(st);
  // Set after machine_text_mode so that the saved mode is the one that remains.
  st->video_mode = g.text_mode;
  trace_mode(g.text_mode);
  show();
}

void gfx_close(void) {
  // Must come before the reset, which would wipe the saved text mode. Afterwards calls that go
  // through gfx_require end the program until gfx_init succeeds again.
  gfx_restore_text_mode();
  gfx_ctx() = GfxContext();
}
