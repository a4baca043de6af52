// lumvex4, the logon screen: reads its two settings, trims the access log
// and shows the access-granted picture in graphics or in text mode.
#include "logon/logon.h"
#include "platform/graphics.h"
#include "platform/program.h"

int program_main(int argc, char** argv) {
  read_preference_file();
  apply_log_limit();
  if (text_mode_requested(argc, argv)) run_text_screen();

  int adapter = gfx_detect();
  if (adapter == GFX_VGA || adapter == GFX_EGA) {
    // A VGA is driven in the EGA mode too. The outcome is not looked at:
    // a failed start shows at the first drawing request.
    gfx_init(GFX_EGA, GFX_EGALO, BGI_DIR);
    run_door_animation();
  }
  run_text_screen();
}
