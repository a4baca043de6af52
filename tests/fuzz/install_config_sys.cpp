// The installer's CONFIG.SYS rewrite on any old CONFIG.SYS (the first byte
// chooses the DOS version, the rest is the file). On a sound disk the
// rewrite succeeds, the old file is the backup byte for byte, and the new
// one starts with the installer's lines.
#include <string>

#include "install/installer.h"
#include "platform/dos_file.h"
#include "tests/fuzz/fuzz_machine.h"

unsigned dos_major = 6;
unsigned dos_minor = 22;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::machine();
  dos_major = size > 0 && (data[0] & 1) ? 6 : 5;
  if (size > 0) {
    ++data;
    --size;
  }
  dos_delete("C:\\CONFIG.$$$");
  dos_delete("C:\\CONFIG.NEW");
  fuzz::put_file("CONFIG.SYS", data, size);
  if (update_config_sys() != CONFIG_UPDATED) fuzz::fail("update on a sound disk did not succeed");

  bool found = false;
  std::string backup = fuzz::get_file("CONFIG.$$$", &found);
  if (!found || backup != std::string(reinterpret_cast<const char*>(data), size))
    fuzz::fail("backup is not the old CONFIG.SYS");
  std::string lines = std::string(dos_major >= 6 ? "SWITCHES=/N/F\r\n" : "") + "INSTALL=C:\\TRELMO4\\BOSTAR4.EXE\r\n";
  std::string now = fuzz::get_file("CONFIG.SYS", &found);
  if (!found || now.compare(0, lines.size(), lines) != 0) fuzz::fail("new CONFIG.SYS does not start with our lines");
  if (fuzz::get_file("CONFIG.NEW", &found), found) fuzz::fail("CONFIG.NEW left behind");
  return 0;
}
