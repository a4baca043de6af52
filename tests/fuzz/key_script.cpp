// Key scripts as --keys takes them. A script that parses installs into a
// powered-on machine state or is refused with a reason, and the state it
// leaves passes the machine-state check.
#include <memory>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/state_check.h"
#include "tests/fuzz/fuzz_machine.h"
#include "tools/dospc/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto st = std::make_unique<pc::MachineState>();
  std::string text(reinterpret_cast<const char*>(data), size);
  dospc::KeyScript script;
  std::string err;
  if (!dospc::parse_key_script(text, script, err)) {
    if (err.empty()) fuzz::fail("refused without a reason");
    return 0;
  }
  pc::machine_power_on(st.get());
  if (!dospc::install_key_script(script, st.get(), err)) {
    if (err.empty()) fuzz::fail("not installed, without a reason");
    return 0;
  }
  std::string why;
  if (!pc::state_valid(st.get(), why)) fuzz::fail(("installed script breaks the state: " + why).c_str());
  return 0;
}
