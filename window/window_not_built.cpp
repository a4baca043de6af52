// dospc without SDL2: the window is reported as not built.
#include <cstdlib>

#include "window/window.h"

namespace dospc {

bool window_built() { return false; }

bool window_display_reachable() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

bool window_start(pc::MachineState*, const WindowOptions&, std::string& err) {
  err = "this dospc was built without the window: install Debian's package libsdl2-dev and build again";
  return false;
}

void window_stop() {}

}  // namespace dospc
