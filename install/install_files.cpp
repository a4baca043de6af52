// The install file table, the presence check of the source files, the copy
// phase with its progress bar and the report of a failed copy phase. All of
// it is drawn in the main window (78 x 22, light grey).
#include "install/installer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_dir.h"
#include "platform/dos_file.h"
#include "platform/keyboard.h"

namespace {

constexpr int INSTALL_FILE_COUNT = 19;

struct FileEntry {
  const char* name;   // a bare source name or an absolute destination path
  const char* label;
};

// The install file table: two lists matched by position. The source labels
// are kept with the table though no screen shows them.
const FileEntry source_list[INSTALL_FILE_COUNT] = {
    {"litt.chr", "Graphic font 1"},
    {"trip.chr", "Graphic font 2"},
    {"egavga.bgi", "EGA,VGA Display driver"},
    {"lumvex4.exe", "Execution On Logon"},
    {"kivret4.exe", "Password Changer"},
    {"bostar4.exe", "Security Controller 1"},
    {"pextro.exe", "Old Version Remover"},
    {"sovlan.exe", "Directory and File Cleaner"},
    {"pref.ini", "Preference File"},
    {"fembly.txt", "Registration Form"},
    {"trelmo4.doc", "Text Manual (ASCII)"},
    {"trelmo4.hlp", "Windows Help"},
    {"trelmo.run", "User Authority Controller"},
    {"gremp4.exe", "Security Controller 2"},
    {"nulvar.exe", "Disable Module"},
    {"vuspek.exe", "Text Viewing/Printing Utility"},
    {"twindel.exe", "Print Module For VUSPEK.EXE"},
    {"readme.txt", "Readme file"},
    {"kwevon.bat", "Version identifier"},
};

const FileEntry destination_list[INSTALL_FILE_COUNT] = {
    {"C:\\TRELMO4\\litt.chr", "Font 1"},
    {"C:\\TRELMO4\\trip.chr", "Font 2"},
    {"C:\\TRELMO4\\egavga.bgi", "Display Driver"},
    {"C:\\TRELMO4\\lumvex4.exe", "Execution On Logon"},
    {"C:\\TRELMO4\\kivret4.exe", "Password Changer"},
    {"C:\\TRELMO4\\bostar4.exe", "Security Controller 1"},
    {"C:\\TRELMO4\\pextro.exe", "Old Version Remover"},
    {"C:\\TRELMO4\\sovlan.exe", "Directory and File Cleaner"},
    {"C:\\TRELMO4\\pref.ini", "Preference File"},
    {"C:\\TRELMO4\\fembly.txt", "Registration Form"},
    {"C:\\TRELMO4\\trelmo4.doc", "Text Manual (ASCII)"},
    {"C:\\TRELMO4\\trelmo4.hlp", "Windows Help (Hypertext)"},
    {"C:\\TRELMO4\\trelmo.run", "User Authority Controller"},
    {"C:\\TRELMO4\\gremp4.exe", "Security Controller 2"},
    {"C:\\TRELMO4\\nulvar.exe", "Temporary Disable Module"},
    {"C:\\TRELMO4\\vuspek.exe", "Text Viewing/Printing Utility"},
    {"C:\\TRELMO4\\twindel.exe", "Print Module For VUSPEK.EXE"},
    {"C:\\TRELMO4\\readme.txt", "Readme file"},
    {"C:\\TRELMO4\\kwevon.bat", "Version identifier"},
};

const char* const row_format = "%-15s %-25s %-30s";
const char* const bar_segment = "\xDB\xDB\xDB\xDB";  // four of 219

enum { TABLE_ROW = 6, STATUS_ROW = 12, BAR_ROW = 21, BAR_COLUMN = 5 };

void show_file_line(int i) {
  con_goto_xy(2, TABLE_ROW);
  con_printf(row_format, source_list[i].name, destination_list[i].name, destination_list[i].label);
}

// Installing from the install directory would copy every file onto itself.
void guard_same_directory() {
  char cwd[80];
  if (!dos_getcwd(cwd, sizeof cwd) || dos_stricmp(cwd, install_directory) != 0) return;
  tone_for(300, 500);
  tone_for(100, 500);
  con_text_color(RED);
  static const char* const lines[] = {
      "SOURCE AND DESTINATION FILES ARE SAME!",
      "INSTALLATION MUST BE DONE FROM ANOTHER DIRECTORY.",
      "Source directory can be any directory other than C:\\TRELMO4",
      "View TRELMO4.DOC file for instructions.",
      "Press a key to abort.",
  };
  show_lines(STATUS_ROW, lines, 5);
  kbd_get_key();
  abort_installation();
}

// Draws one segment of the bar from `x` and returns the column after it.
// The window is 78 columns wide, so the last segment wraps to the next row.
int draw_bar_segment(int x, int color) {
  con_text_color(color);
  con_goto_xy(x, BAR_ROW);
  con_put_text(bar_segment);
  return con_where_x();
}

}  // namespace

void check_sources(void) {
  con_text_color(BLUE);
  con_goto_xy(2, 5);
  con_printf(row_format, "SOURCE:", "DESTINATION:", "DECRIPTION:");
  con_goto_xy(2, TABLE_ROW);
  con_printf(row_format, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",
             "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  con_goto_xy(2, STATUS_ROW);
  con_put_text("CHECKING SOURCE FILES...");
  con_text_color(BLACK);

  int missing = -1;
  for (int i = 0; i < INSTALL_FILE_COUNT; ++i) {
    show_file_line(i);
    clk_wait(600);
    con_clear_eol();
    if (!dos_exists(source_list[i].name)) {
      missing = i;
      break;
    }
  }
  if (missing < 0) return;

  con_goto_xy(2, 13);
  con_printf("Required file: %s not found in source!", source_list[missing].name);
  con_goto_xy(2, 14);
  con_put_text("Installation will not be complete due to missing file.");
  con_goto_xy(2, 15);
  con_put_text("You should end the installation and read TRELMO4.DOC file.");
  con_goto_xy(2, 16);
  con_put_text("Press a key to abort installation.");
  kbd_get_key();
  end_on_whole_screen(1);
}

int install_files(void) {
  guard_same_directory();

  int x = BAR_COLUMN;
  for (int i = 0; i < INSTALL_FILE_COUNT; ++i) x = draw_bar_segment(x, BLACK);

  int result = 0;
  x = BAR_COLUMN;
  for (int i = 0; i < INSTALL_FILE_COUNT; ++i) {
    con_text_color(BLUE);
    con_goto_xy(2, STATUS_ROW);
    con_printf("INSTALLING PROGRAM FILE (%d of %d)", i + 1, INSTALL_FILE_COUNT);
    con_text_color(BLACK);
    show_file_line(i);
    clk_wait(50);
    con_clear_eol();
    if (copy_file(source_list[i].name, destination_list[i].name) != 0) result = -1;
    // The segment turns green whatever the copy returned.
    x = draw_bar_segment(x, GREEN);
    tone_for(500, 50);
  }
  return result;
}

void report_copy_errors(void) {
  con_text_color(RED);
  static const char* const lines[] = {
      "THERE WERE ERRORS!",
      "SOME FILES COPIES HAVE FAILED DUE TO SYSTEM ERRORS.",
      "YOU SHOULD RUN INSTALLATION AGAIN.",
      "Press a key to end.",
  };
  show_lines(STATUS_ROW, lines, 4);
  kbd_get_key();
  end_on_whole_screen(1);
}
