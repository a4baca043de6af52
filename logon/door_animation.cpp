// The graphic access-granted animation: a red door in a black frame on a
// grey panel swings open. All nine frames are drawn onto the four pages
// before the first page is shown, so the flip shows no drawing.
#include "logon/logon.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/program.h"

int frame_number;

namespace {

struct OpenDoor {
  int edge;       // x of the door's free edge
  int radii[3];   // the knob, centred 10 pixels right of the edge
  int hinge_lines;  // black lines at x 399, 398, 397 from the left
};

const OpenDoor open_door[9] = {
    {0, {0, 0, 0}, 0},  // frame 0 is the closed door
    {210, {6, 5, 4}, 1}, {220, {5, 4, 3}, 2}, {240, {4, 3, 2}, 3}, {260, {4, 3, 2}, 3},
    {290, {4, 3, 2}, 3}, {310, {4, 3, 2}, 3}, {320, {4, 3, 2}, 3}, {330, {4, 3, 2}, 3},
};

}  // namespace

void draw_frame(void) {
  gfx_set_line_style(GFX_SOLID_LINE, 0xAAAA, GFX_NORM_WIDTH);
  gfx_set_color(7);
  gfx_rectangle(195, 17, 405, 173);
  gfx_set_fill_style(GFX_SOLID_FILL, 8);
  gfx_flood_fill(196, 18, 7);
  gfx_set_color(0);
  gfx_rectangle(199, 19, 401, 171);
  gfx_rectangle(198, 18, 402, 172);

  if (frame_number == 0) {
    gfx_set_color(0);
    gfx_rectangle(200, 20, 400, 170);
    gfx_set_fill_style(GFX_SOLID_FILL, 4);
    gfx_flood_fill(201, 21, 0);
    gfx_set_color(14);
    gfx_circle(210, 90, 7);
    gfx_circle(210, 90, 5);
    gfx_circle(210, 90, 3);
    return;
  }

  const OpenDoor& d = open_door[frame_number];
  int e = d.edge;
  gfx_set_color(0);
  gfx_move_to(e, 25);
  gfx_line_to(400, 20);
  gfx_line_to(400, 170);
  gfx_line_to(e, 165);
  gfx_line_to(e, 25);
  gfx_set_fill_style(GFX_SOLID_FILL, 4);
  gfx_flood_fill(e + 1, 26, 0);
  gfx_set_color(14);
  for (int r : d.radii) gfx_circle(e + 10, 90, r);
  for (int i = 0; i < d.hinge_lines; ++i) {
    gfx_set_color(0);
    gfx_move_to(399 - i, 21);
    gfx_line_to(399 - i, 169);
  }
  gfx_set_fill_style(GFX_WIDE_DOT_FILL, 15);
  gfx_flood_fill(201, 21, 0);
}

void run_door_animation(void) {
  gfx_set_color(4);
  gfx_out_text_xy(2, 179, "Verifying Password...Please Wait");
  clk_wait(200);

  for (int page = 0; page < 4; ++page) {
    gfx_set_active_page(page);
    frame_number = page;
    draw_frame();
  }
  gfx_clear_device();
  for (int frame = 4; frame <= 8; ++frame) {
    frame_number = frame;
    draw_frame();
  }

  for (int page = 0; page < 4; ++page) {
    gfx_set_visual_page(page);
    clk_wait(300);
  }

  gfx_set_color(15);
  gfx_set_text_style(GFX_SMALL_FONT, GFX_HORIZ_DIR, 5);
  gfx_out_text_xy(1, 1, welcome_line);
  gfx_set_color(15);
  gfx_set_text_style(GFX_SMALL_FONT, GFX_HORIZ_DIR, 4);
  gfx_out_text_xy(1, 180, " Access Granted. Hit any key to continue...");

  gfx_set_text_style(GFX_TRIPLEX_FONT, GFX_VERT_DIR, 4);
  gfx_set_color(15);
  gfx_out_text_xy(1, 18, "Trelmo 4.1");
  gfx_set_color(9);
  gfx_out_text_xy(1, 19, "Trelmo 4.1");

  kbd_get_key();

  gfx_set_visual_page(0);
  gfx_set_active_page(0);
  gfx_clear_device();
  gfx_restore_text_mode();
  dos_exit(0);
}
