// X errors in the window's connection. Xlib's default handler ends the
// process on any error, and an error about a window that another client
// destroyed meanwhile (a screenshot or typing tool, a window manager)
// would end the whole run. Such an error changes nothing of ours: it is
// passed over.
#include <X11/Xlib.h>

#include "window/window.h"

namespace {

int pass_over(Display*, XErrorEvent* e) {
  (void)e;
  return 0;
}

}  // namespace

namespace dospc {

void window_pass_over_x_errors() { XSetErrorHandler(pass_over); }

}  // namespace dospc
