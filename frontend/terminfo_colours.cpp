// The terminfo look-up, alone in its file: <term.h> defines macros (lines,
// columns, ...) that would clash with ordinary names elsewhere.
#include "frontend/colour_depth.h"

#ifdef DOSPC_HAVE_TERMINFO
#include <curses.h>
#include <term.h>
#endif

namespace pc {

long terminfo_colours(const char* term) {
#ifdef DOSPC_HAVE_TERMINFO
  int err = 0;
  TERMINAL* saved = cur_term;
  // No descriptor: only the entry is read, the terminal is not touched.
  if (setupterm(const_cast<char*>(term), -1, &err) != OK) {
    set_curterm(saved);
    return -1;
  }
  TERMINAL* mine = cur_term;
  long colours = tigetnum(const_cast<char*>("colors"));
  if (tigetflag(const_cast<char*>("RGB")) > 0) colours = 1L << 24;
  set_curterm(saved);
  del_curterm(mine);
  return colours < 0 ? 0 : colours;
#else
  (void)term;
  return -1;
#endif
}

}  // namespace pc
