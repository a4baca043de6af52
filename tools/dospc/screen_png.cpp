/*
 * Draws the machine's screen with the PC font and writes it as a PNG; when the font cannot be
 * loaded, nothing is drawn and err says the path is skipped.
 */
#include "tools/dospc/screen_png.h"

#include <memory>

#include "frontend/pc_font.h"
#include "frontend/screen_picture.h"

namespace dospc {

bool write_screen_png(const pc::MachineState* st, const std::string& path, std::string& err) {
  auto font = std::make_unique<pc::PcFont>();
  if (!pc::pc_font_load(pc::pc_font_path(), *font, err)) {
    err = path + " is skipped: " + err;
    return false;
  }
  auto pic = std::make_unique<pc::Picture>();
  pc::picture_of_machine(st, *font, pc::BlinkPhase{}, *pic);
  return pc::picture_write_png(*pic, path, err);
}

}  // namespace dospc
