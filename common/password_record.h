// The password record: the last six bytes of the controller file, each byte
// passed through the record scrambler. Everything that reads or writes the
// record (the changer, the stand-in controllers, the controller file
// generator) uses this one unit, so they all agree on the mapping. The
// installer's carry-over copies the whole controller file and never looks
// inside the record.
#pragma once

// Bytes in the record; also the distance of the seek back from the file's end.
enum { PASSWORD_RECORD_LENGTH = 6 };
// The controller file is kept at exactly this many bytes.
enum { CONTROLLER_FILE_SIZE = 9999 };

// The record scrambler, its own inverse: a byte c of 32..127 becomes
// 159 - c (32 <-> 127, 33 <-> 126, ..., 79 <-> 80), so a recorded password
// never holds a byte outside 32..127. A byte outside 32..127, which only a
// damaged record holds, passes unchanged.
unsigned char password_scramble_byte(unsigned char c);
