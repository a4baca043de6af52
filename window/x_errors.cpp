// X errors in the window's connection. Xlib's default handler ends the
// process on any error, and an error about a window that another client
// destroyed meanwhile (a screenshot or typing tool, a window manager)
// would end the whole run. Such an error changes nothing of ours: it is
// passed over.
//
// dospc does not link Xlib: it is loaded here, before SDL's X11 driver
// loads the same library and finds the handler in place.
#include <X11/Xlib.h>

#include <string>

#include "platform/machine/host_library.h"
#include "window/window.h"

namespace {

int pass_over(Display*, XErrorEvent* e) {
  (void)e;
  return 0;
}

}  // namespace

namespace dospc {

void window_pass_over_x_errors() {
  std::string err;  // no Xlib: SDL's X11 driver cannot start either
  void* xlib = pc::host_library_open("libX11.so.6", "Xlib", "libx11-6", err);
  if (!xlib) return;
  auto set_handler = reinterpret_cast<decltype(&XSetErrorHandler)>(
      pc::host_library_function(xlib, "libX11.so.6", "XSetErrorHandler", err));
  if (set_handler) set_handler(pass_over);
}

}  // namespace dospc
