// The remover's CONFIG.SYS rewrite on any CONFIG.SYS. Its rewrite is part
// of the program, not a library function, so the program's source is taken
// in whole and its rewrite called directly. On a sound disk the rewrite
// leaves a CONFIG.SYS without the version-3 start line, a backup, and no
// CONFIG.NEW.
#define program_main pextro_program_main
#include "remover/pextro.cpp"
#undef program_main

#include "tests/fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::machine();
  fuzz::put_file("CONFIG.SYS", data, size);
  update_config_sys();
  bool found = false;
  fuzz::get_file("CONFIG.SYS", &found);
  if (!found) fuzz::fail("CONFIG.SYS missing after the rewrite");
  fuzz::get_file("CONFIG.$$$", &found);
  if (!found) fuzz::fail("no backup after the rewrite");
  if (fuzz::get_file("CONFIG.NEW", &found), found) fuzz::fail("CONFIG.NEW left behind");
  return 0;
}
