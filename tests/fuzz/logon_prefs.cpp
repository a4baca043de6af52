// The logon screen's preference file reader: any bytes as
// C:\TRELMO4\PREF.INI. The welcome line it keeps must fit its buffer and
// the log limit must come from the [LOGLIMIT] line's digits.
#include <cstring>

#include "logon/logon.h"
#include "tests/fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put_file("TRELMO4/PREF.INI", data, size);
  read_preference_file();
  if (std::memchr(welcome_line, 0, WELCOME_MAX + 1) == nullptr) fuzz::fail("welcome line not terminated");
  if (log_limit < -999999999 || log_limit > 1999999999) fuzz::fail("log limit out of its range");
  return 0;
}
