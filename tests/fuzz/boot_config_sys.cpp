// The boot's CONFIG.SYS reader on any file. Its reader is internal to the
// boot, so the boot's source is taken in whole. Every command line it hands
// on has a line number within the file and a keyword in upper case.
#include "tools/dospc/boot.cpp"

#include <algorithm>

#include "tests/fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::machine();
  fuzz::put_file("CONFIG.SYS", data, size);
  std::vector<dospc::ConfigLine> lines = dospc::read_config_sys();
  long total = long(std::count(data, data + size, '\n')) + 1;
  int last = 0;
  for (const auto& c : lines) {
    if (c.number <= last || c.number > total) fuzz::fail("line number out of order or past the file");
    last = c.number;
    if (dospc::upper(c.keyword) != c.keyword) fuzz::fail("keyword not in upper case");
    for (const auto& w : dospc::split_words(c.value))
      if (w.empty() || w.find_first_of(" \t") != std::string::npos) fuzz::fail("a word with blanks");
  }
  return 0;
}
