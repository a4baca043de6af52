// The password record as the security controller stand-ins see it: read,
// write, and the masked entry of a password at the console.
#pragma once
#include "common/password_record.h"

extern const char* const controller_path;  // C:\TRELMO4\GREMP4.EXE

// Reads and unscrambles the record into `password`. 0, or -1 when the
// controller file is missing, unreadable or too short to hold a record.
int read_password_record(unsigned char password[PASSWORD_RECORD_LENGTH]);
// Scrambles `password` into the record. 0 or -1.
int write_password_record(const unsigned char password[PASSWORD_RECORD_LENGTH]);
// Six blanks: no password recorded.
bool record_is_blank(const unsigned char password[PASSWORD_RECORD_LENGTH]);
bool same_password(const unsigned char a[PASSWORD_RECORD_LENGTH], const unsigned char b[PASSWORD_RECORD_LENGTH]);

// Reads six password characters (codes 32-126) at the cursor, showing a '*'
// for each: Backspace takes one back, an extended key is ignored. Esc
// returns -1 when `esc_cancels`, else starts the entry again. 0 when six
// characters are in.
int read_password_entry(unsigned char out[PASSWORD_RECORD_LENGTH], bool esc_cancels);
