// zumpel, the picture viewer: shows a 16-colour PCX picture of 640x200
// (pcx_format.h) until a key is pressed. On an EGA or VGA it draws the
// picture in graphics; on any other display, or when the graphics driver
// cannot be loaded, it shows the picture in text mode, one character cell
// for every 8x8 pixels, each cell split into an upper and a lower half.
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_stream.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "standins/pcx_format.h"

namespace {

unsigned char pixels[PCX_HEIGHT][PCX_WIDTH];

int read_u16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// 0; -1 when the file cannot be opened (dos_errno() says why); -2 when it
// is not a picture of this viewer's kind.
int load_picture(const char* name) {
  DOSFILE* f = dos_fopen(name, "rb");
  if (!f) return -1;
  unsigned char header[PCX_HEADER];
  int result = 0;
  for (int i = 0; i < PCX_HEADER && result == 0; ++i) {
    int ch = dos_fgetc(f);
    if (ch == DOS_EOF) result = -2;
    header[i] = (unsigned char)ch;
  }
  if (result == 0 && (header[0] != 10 || header[2] != 1 || header[3] != 1 || header[65] != PCX_PLANES ||
                      read_u16(header + 4) != 0 || read_u16(header + 6) != 0 ||
                      read_u16(header + 8) != PCX_WIDTH - 1 || read_u16(header + 10) != PCX_HEIGHT - 1 ||
                      read_u16(header + 66) != PCX_LINE_BYTES))
    result = -2;
  std::memset(pixels, 0, sizeof pixels);
  // The four planes of a line are one run of bytes; a count may run on from
  // one plane into the next.
  unsigned char line[PCX_PLANES * PCX_LINE_BYTES];
  for (int y = 0; y < PCX_HEIGHT && result == 0; ++y) {
    for (int filled = 0; filled < int(sizeof line) && result == 0;) {
      int ch = dos_fgetc(f), count = 1;
      if (ch != DOS_EOF && ch >= PCX_RUN) {
        count = ch & PCX_RUN_MAX;
        ch = dos_fgetc(f);
      }
      if (ch == DOS_EOF) {
        result = -2;
        break;
      }
      for (; count > 0 && filled < int(sizeof line); --count) line[filled++] = (unsigned char)ch;
    }
    for (int plane = 0; plane < PCX_PLANES && result == 0; ++plane)
      for (int x = 0; x < PCX_WIDTH; ++x)
        if (line[plane * PCX_LINE_BYTES + x / 8] & (0x80 >> (x % 8))) pixels[y][x] |= (unsigned char)(1 << plane);
  }
  dos_fclose(f);
  return result;
}

// The colour that most pixels of the block have.
int dominant_colour(int x0, int y0, int w, int h) {
  int counts[16] = {};
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) ++counts[pixels[y][x] & 15];
  int best = 0;
  for (int c = 1; c < 16; ++c)
    if (counts[c] > counts[best]) best = c;
  return best;
}

// Text mode: the upper half block (223) in the colour of the cell's upper
// 8x4 pixels on a background of its lower ones. A background has only the
// eight dark colours, so a bright lower half shows in its dark twin.
void show_as_text() {
  con_window(1, 1, 80, 25);
  con_set_cursor(CON_CURSOR_HIDDEN);
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      if (row == 24 && col == 79) continue;  // the last cell would scroll the screen
      con_goto_xy(col + 1, row + 1);
      con_text_color(dominant_colour(col * 8, row * 8, 8, 4));
      con_text_background(dominant_colour(col * 8, row * 8 + 4, 8, 4) & 7);
      con_put_char(223);
    }
  kbd_get_key();
  con_text_color(7);
  con_text_background(0);
  con_clear();
  con_set_cursor(CON_CURSOR_NORMAL);
}

void show_in_graphics() {
  for (int y = 0; y < PCX_HEIGHT; ++y)
    for (int x = 0; x < PCX_WIDTH; ++x) gfx_put_pixel(x, y, pixels[y][x]);
  kbd_get_key();
  gfx_close();
}

// The graphics driver lies beside the viewer: the directory part of the
// viewer's own name, or the current directory for a bare name.
std::string own_directory(const char* self) {
  std::string s = self;
  size_t cut = s.find_last_of("\\:");
  if (cut == std::string::npos) return "";
  if (cut == 0) return "\\";
  return s.substr(0, s[cut] == ':' ? cut + 1 : cut);
}

}  // namespace

int program_main(int argc, char** argv) {
  if (argc < 2) {
    dos_printf("Usage: ZUMPEL picture.pcx\n");
    return 1;
  }
  int loaded = load_picture(argv[1]);
  if (loaded == -1) {
    dos_fprintf(dos_stderr(), "%s: %s\n", argv[1], dos_strerror(dos_errno()));
    return 1;
  }
  if (loaded != 0) {
    dos_fprintf(dos_stderr(), "%s: not a 16-colour PCX picture of 640x200\n", argv[1]);
    return 1;
  }
  int adapter = gfx_detect();
  if ((adapter == GFX_VGA || adapter == GFX_EGA) &&
      gfx_init(GFX_EGA, GFX_EGALO, own_directory(argv[0]).c_str()) == GFX_OK) {
    show_in_graphics();
  } else {
    show_as_text();
  }
  return 0;
}
