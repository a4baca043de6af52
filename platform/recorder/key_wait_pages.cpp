#include "platform/recorder/key_wait_pages.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/recorder/graphics_dump.h"

namespace pc {

bool write_key_wait_pages(const pc::MachineState* st, std::string& err) {
  if (!st->snapshot_prefix[0] || st->snapshot_count == 0) return true;
  // A machine state of its own holds the kept pages, so the PNG writer
  // reads them as it reads the machine's.
  auto kept = std::make_unique<pc::MachineState>();
  for (uint32_t n = 0; n < st->snapshot_count; ++n) {
    std::string base = std::string(st->snapshot_prefix) + ".wait" + std::to_string(n);
    std::string raw = base + ".pages";
    FILE* f = std::fopen(raw.c_str(), "rb");
    if (!f) {
      err = "cannot read " + raw;
      return false;
    }
    uint8_t visual = 0;
    bool ok = std::fread(&visual, 1, 1, f) == 1 && std::fread(kept->gfx_pages, sizeof kept->gfx_pages, 1, f) == 1;
    std::fclose(f);
    if (!ok) {
      err = "cannot read " + raw;
      return false;
    }
    kept->gfx_visual_page = visual;
    for (int p = 0; p < pc::GFX_PAGES; ++p)
      if (!write_page_png(kept.get(), p, base + ".page" + std::to_string(p) + ".png", err)) {
        // Without libpng the pages stay in their own format.
        return err.find("libpng") != std::string::npos && err.find("without") != std::string::npos;
      }
    ::unlink(raw.c_str());
  }
  return true;
}

}  // namespace pc
