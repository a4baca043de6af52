// The sweeps' flows: machines, key scripts and the start-up file rule.
#include "tests/sweep/flows.h"

#include <fstream>
#include <sstream>

#include "tests/e2e/installer_fixture.h"
#include "tests/sweep/sweep.h"

namespace sweep {

// Builds a machine for each of two flows, plays the flow's key script and judges the start-up file
// left behind. The setup functions put the old configuration in place, start_up_files reads
// CONFIG.SYS and its backup back after a run, and unrecoverable compares them with the old and new
// texts. That comparison is byte for byte, so line order and CR LF endings in these constants
// matter.
const std::string kInstallerOldConfig =
    "DEVICE=C:\\DOS\\HIMEM.SYS\r\nSWITCHES=/F\r\nINSTALL=C:\\DOS\\SHARE.EXE\r\nFILES=30\r\n";
const std::string kInstallerNewConfig =
    "SWITCHES=/N/F\r\nINSTALL=C:\\TRELMO4\\BOSTAR4.EXE\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n";

void make_installer_machine(testpc::Machine& m) {
  installer_test::DistOptions o;
  o.config_sys = kInstallerOldConfig.c_str();
  installer_test::make_distribution(m, o);
}

testpc::Run run_installer(testpc::Machine& m) { return m.run("installer", "{wait}x{wait}k{wait}k{wait}k{wait}k"); }

const std::string kRemoverOldConfig = "FILES=30\r\nINSTALL=C:\\TRELMO3\\BOSTAR3.EXE\r\nBUFFERS=20\r\n";
const std::string kRemoverNewConfig = "FILES=30\r\nBUFFERS=20\r\n";

void make_remover_machine(testpc::Machine& m) {
  m.write_file("C:\\TRELMO4\\PEXTRO.EXE", "");
  m.write_file("C:\\TRELMO4\\SOVLAN.EXE", testpc::read_host_file(testpc::bin_dir() + "/sovlan"));
  m.write_file("C:\\TRELMO3\\BOSTAR3.EXE", "b");
  m.write_file("C:\\TRELMO3\\GREMP3.EXE", "g");
  m.write_file("C:\\TRELMO3\\DOCS\\README.TXT", "r");
  m.attrib("C:\\TRELMO3\\GREMP3.EXE", "+R");
  m.write_file("C:\\CONFIG.SYS", kRemoverOldConfig);
  m.set("dos.cwd=C:\\TRELMO4");
}

testpc::Run run_remover(testpc::Machine& m) { return m.run("pextro", "{Enter}{wait}x{wait}x"); }

StartUpFiles start_up_files(const testpc::Machine& m) {
  StartUpFiles f;
  f.config_bytes = file_nocase(m, "C:\\CONFIG.SYS", &f.config);
  f.backup_bytes = file_nocase(m, "C:\\CONFIG.$$$", &f.backup);
  return f;
}

std::string unrecoverable(const StartUpFiles& f, const std::string& old_config, const std::string& new_config) {
  if (f.config) {
    // Both valid texts are tried before the empty check, which only picks a clearer message.
    if (f.config_bytes == old_config || f.config_bytes == new_config) return "";
    if (f.config_bytes.empty()) return "CONFIG.SYS is empty";
    return "CONFIG.SYS is neither the old nor the new file (" + std::to_string(f.config_bytes.size()) + " bytes)";
  }
  if (!f.backup) return "CONFIG.SYS and CONFIG.$$$ are both missing";
  // Only the old text counts here: a backup holding kRemoverNewConfig is reported with its 22
  // bytes, though the same bytes in CONFIG.SYS would pass.
  if (f.backup_bytes != old_config)
    return "CONFIG.SYS is missing and CONFIG.$$$ is not the old file (" + std::to_string(f.backup_bytes.size()) +
           " bytes)";
  return "";
}

}  // namespace sweep
