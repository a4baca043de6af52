/*
 * Keeps a six-character password in the last bytes of an existing controller file and reads one
 * from the keyboard. Reading and writing both reach the record through one helper and pass each
 * byte through the same scrambling function, so callers handle plain characters only. Blank and
 * equality tests work on that plain form.
 */
#include "standins/controller_record.h"

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/keyboard.h"

const char* const controller_path = "C:\\TRELMO4\\GREMP4.EXE";

namespace {

enum { KEY_BS = 8, KEY_ESC = 27 };

// Opens the controller file at its record: the last six bytes.
int open_record(int access) {
  int handle = dos_open(controller_path, access);
  if (handle < 0) return -1;
  // Seeking back from the end needs at least a record's length. The handle is closed here on
  // failure; otherwise the caller must close it.
  if (dos_file_length(handle) < PASSWORD_RECORD_LENGTH ||
      dos_seek(handle, -PASSWORD_RECORD_LENGTH, DOS_SEEK_END) < 0) {
    dos_close(handle);
    return -1;
  }
  return handle;
}

}  // namespace

int read_password_record(unsigned char password[PASSWORD_RECORD_LENGTH]) {
  int handle = open_record(DOS_O_RDONLY);
  if (handle < 0) return -1;
  int got = dos_read(handle, password, PASSWORD_RECORD_LENGTH);
  dos_close(handle);
  if (got != PASSWORD_RECORD_LENGTH) return -1;
  // The function that scrambles on writing also unscrambles here, so it has to be its own inverse.
  for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i) password[i] = password_scramble_byte(password[i]);
  return 0;
}

int write_password_record(const unsigned char password[PASSWORD_RECORD_LENGTH]) {
  unsigned char stored[PASSWORD_RECORD_LENGTH];
  for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i) stored[i] = password_scramble_byte(password[i]);
  int handle = open_record(DOS_O_RDWR);
  if (handle < 0) return -1;
  int put = dos_write(handle, stored, PASSWORD_RECORD_LENGTH);
  int closed = dos_close(handle);
  // A failed close counts as a failed write, even when all six bytes were accepted.
  return put == PASSWORD_RECORD_LENGTH && closed == 0 ? 0 : -1;
}

bool record_is_blank(const unsigned char password[PASSWORD_RECORD_LENGTH]) {
  for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i)
    if (password[i] != ' ') return false;
  return true;
}

bool same_password(const unsigned char a[PASSWORD_RECORD_LENGTH], const unsigned char b[PASSWORD_RECORD_LENGTH]) {
  for (int i = 0; i < PASSWORD_RECORD_LENGTH; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// `count` is both the number of characters held and the cursor's offset from the starting column.
// The sixth character ends the entry at once, without Enter, so it can't be taken back. After a
// -1, `out` may hold part of an entry.
int read_password_entry(unsigned char out[PASSWORD_RECORD_LENGTH], bool esc_cancels) {
  int x = con_where_x(), y = con_where_y();
  int count = 0;
  while (count < PASSWORD_RECORD_LENGTH) {
    int key = kbd_get_key();
    if (key == 0) {
      kbd_get_key();  // the scan code of an extended key
    } else if (key == KEY_ESC) {
      if (esc_cancels) return -1;
      count = 0;
      con_goto_xy(x, y);
      con_put_text("      ");
      con_goto_xy(x, y);
    } else if (key == KEY_BS) {
      if (count == 0) continue;
      --count;
      con_goto_xy(x + count, y);
      con_put_char(' ');
      con_goto_xy(x + count, y);
    } else if (key >= 32 && key <= 126) {
      out[count++] = (unsigned char)key;
      con_put_char('*');
    }
  }
  return 0;
}
