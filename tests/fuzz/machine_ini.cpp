// machine.ini parsing. Whatever the parser takes, written back out and read
// again, gives the same settings; every value it keeps passes its key's check.
#include <string>

#include "platform/machine/machine.h"
#include "tests/fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  pc::SettingMap first = pc::settings_defaults();
  std::string err;
  if (!pc::settings_parse_ini(text, "machine.ini", first, err)) {
    if (err.rfind("machine.ini:", 0) != 0) fuzz::fail("error does not name the line");
    return 0;
  }
  for (const auto& [key, value] : first)
    if (!pc::settings_check(key, value, err)) fuzz::fail("a kept value fails its check");
  pc::SettingMap second = pc::settings_defaults();
  if (!pc::settings_parse_ini(pc::settings_to_ini(first), "again", second, err)) fuzz::fail("written settings do not parse");
  if (second != first) fuzz::fail("settings change when written and read again");
  // One line as a --set assignment.
  pc::SettingMap set = pc::settings_defaults();
  size_t nl = text.find('\n');
  pc::settings_apply(text.substr(0, nl), set, err);
  return 0;
}
