// The logon screen: its settings, the access-log rule and the two
// presentations. Plain functions over the globals of one run.
#pragma once
#include <cstdint>

// Fixed paths, written as the program names them.
#define PREF_FILE "c:\\trelmo4\\pref.ini"
#define ACCESS_LOG "c:\\trelmo4\\LOG.DAT"
#define BGI_DIR "c:\\trelmo4"

// Buffer sizes of the settings.
enum {
  WELCOME_BUFFER = 78,       // the welcome line: 76 characters and room to spare
  WELCOME_MAX = 76,
  WORD_BUFFER = 256,         // one word of the preference file: 255 characters
  WELCOME_READ_BUFFER = 86,  // the rest of the [ONSUCCESS] line: 85 characters
  LIMIT_READ_BUFFER = 12,    // the rest of the [LOGLIMIT] line: 10 characters
  LIMIT_READ_MAX = 10,
};

extern char welcome_line[WELCOME_BUFFER];
extern int32_t log_limit;
extern int32_t access_log_length;
extern const char text_mode_letter[];
extern int frame_number;

// Part of the preference file reader: reads both settings (two passes).
void read_preference_file(void);
// Converts the rest of the [LOGLIMIT] line into a number.
int32_t parse_log_limit(const char* text);
// Measures the access log and deletes it when the log limit says so.
void apply_log_limit(void);
// 1 when the command line's first argument asks for text mode.
int text_mode_requested(int argc, char** argv);

[[noreturn]] void run_text_screen(void);
[[noreturn]] void run_door_animation(void);
void draw_frame(void);
