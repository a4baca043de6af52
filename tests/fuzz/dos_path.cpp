// DOS path resolution against a small drive C: (a directory, a file, a
// symbolic link out of the drive). The first byte picks the current
// directory; the rest is the path. A resolved path never leaves its drive.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos/dos_path.h"
#include "platform/machine/machine.h"
#include "tests/fuzz/fuzz_machine.h"

namespace {

void make_drive() {
  static bool made = false;
  if (made) return;
  made = true;
  const uint8_t bytes[] = "x";
  fuzz::put_file("DIR/SUB/FILE.TXT", bytes, 1);
  fuzz::put_file("AUTOEXEC.BAT", bytes, 1);
  std::error_code ec;
  std::filesystem::create_directory_symlink("/tmp", fuzz::drive_c("OUT"), ec);
  std::filesystem::create_symlink("../../../machine.ini", fuzz::drive_c("DIR/INI"), ec);
}

bool inside(const std::string& path, const std::string& root) {
  return path == root || path.compare(0, root.size() + 1, root + "/") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::machine();
  make_drive();
  static const char* const cwds[] = {"\\", "\\DIR", "\\DIR\\SUB", "\\NOWHERE"};
  pc::MachineState* st = pc::proc().st;
  st->current_drive = 2;
  std::strcpy(st->cwd[2], cwds[size > 0 ? data[0] % 4 : 0]);
  std::string path = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
  path = path.substr(0, path.find('\0'));

  pc::DosResolved r;
  int err = 0;
  if (!pc::dos_resolve(path.c_str(), r, err)) return 0;
  if (r.drive < 0 || r.drive >= pc::DOS_DRIVES) fuzz::fail("drive out of range");
  if (r.dos.size() < 3 || r.dos[1] != ':' || r.dos[2] != '\\') fuzz::fail("canonical path without drive and root");
  if (!inside(r.parent, r.root) || !inside(r.entry, r.root)) fuzz::fail("entry outside the drive");
  if (!r.target.empty() && !inside(r.target, r.root)) {
    // A target is the entry or a link's target inside the drive; resolve
    // links in the root's own terms.
    std::error_code ec;
    std::string real = std::filesystem::weakly_canonical(r.target, ec).string();
    if (!inside(real, r.root)) fuzz::fail("target outside the drive");
  }
  std::string host;
  pc::dos_host_path_of(path.c_str(), host, err);
  return 0;
}
