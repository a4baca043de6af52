// The logon screen's rules: the two settings of the preference file (the
// welcome line and the log limit), the access-log rule and the command
// line's text-mode letter. Each keyword is searched in its own pass from
// the start of the file, so the order of the keywords and anything around
// them do not matter.
#include <cctype>
#include <cstring>

#include "logon/logon.h"
#include "platform/dos_file.h"
#include "platform/dos_stream.h"

char welcome_line[WELCOME_BUFFER];
int32_t log_limit;

namespace {

char word[WORD_BUFFER];

int is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the next word (longest run of non-blank characters) into `word`.
// The buffer keeps the first 255 characters of a longer word and the rest
// of that word is passed over, so a long word never splits into several and
// the words after it are the same as in the file. `*ended_by` is the
// character that ended the word (DOS_EOF at the end of the file). Returns 0
// when no word is left.
int read_word(DOSFILE* f, int* ended_by) {
  DosReader in(f);
  int c = in.get();
  while (c != DOS_EOF && is_blank(c)) c = in.get();
  if (c == DOS_EOF) return 0;
  int n = 0;
  while (c != DOS_EOF && !is_blank(c)) {
    if (n < WORD_BUFFER - 1) word[n++] = (char)c;
    c = in.get();
  }
  word[n] = 0;
  *ended_by = c;
  return 1;
}

// The rest of the keyword's line, beginning with the character that ended
// the keyword's word and running up to and including the line end, at most
// `max` characters. Returns 0 when the file ended right behind the keyword.
int read_rest_of_line(DOSFILE* f, int first, char* buf, int max) {
  if (first == DOS_EOF) return 0;
  buf[0] = (char)first;
  buf[1] = 0;
  if (first != '\n' && max > 1) dos_fgets(buf + 1, max, f);
  return 1;
}

// Reads words until one contains `keyword`; then reads the rest of its line
// into `buf`. Returns 0 when the keyword is missing or nothing follows it.
int find_keyword_value(DOSFILE* f, const char* keyword, char* buf, int max) {
  int ended_by = DOS_EOF;
  while (read_word(f, &ended_by)) {
    if (std::strstr(word, keyword)) return read_rest_of_line(f, ended_by, buf, max);
  }
  return 0;
}

}  // namespace

int32_t parse_log_limit(const char* text) {
  const char* p = text;
  // Only blanks, tabs and line ends lead in; any other character, a
  // vertical tab or form feed too, ends the number before it begins.
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  int negative = 0;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  // The read buffer holds at most 10 characters, so no more than nine
  // digits ever reach here; the cap only guards a caller with a longer text.
  for (; *p >= '0' && *p <= '9' && value < 1000000000; ++p) value = value * 10 + (*p - '0');
  return (int32_t)(negative ? -value : value);
}

void read_preference_file(void) {
  welcome_line[0] = 0;
  log_limit = 0;

  DOSFILE* f = dos_fopen(PREF_FILE, "rt");
  if (f) {
    char value[WELCOME_READ_BUFFER];
    if (find_keyword_value(f, "[ONSUCCESS]", value, WELCOME_READ_BUFFER - 1)) {
      std::strncpy(welcome_line, value, WELCOME_MAX);
      welcome_line[WELCOME_MAX] = 0;
    }
    dos_fclose(f);
  }

  f = dos_fopen(PREF_FILE, "rt");
  if (!f) return;
  char value[LIMIT_READ_BUFFER];
  if (find_keyword_value(f, "[LOGLIMIT]", value, LIMIT_READ_MAX)) log_limit = parse_log_limit(value);
  dos_fclose(f);
}

int32_t access_log_length;
const char text_mode_letter[] = "T";

void apply_log_limit(void) {
  int handle = dos_open(ACCESS_LOG, DOS_O_RDWR);
  access_log_length = dos_file_length(handle);  // -1 for a handle that is not open
  if (handle >= 0) dos_close(handle);

  if (log_limit < 0 || (log_limit > 0 && access_log_length >= log_limit)) dos_delete(ACCESS_LOG);
}

int text_mode_requested(int argc, char** argv) {
  return argc > 1 && std::toupper((unsigned char)argv[1][0]) == text_mode_letter[0];
}
