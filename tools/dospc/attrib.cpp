// dospc attrib [+R|-R|+H|-H|+S|-S|+A|-A ...] DOSPATH
#include "tools/dospc/attrib.h"

#include <cctype>
#include <cstdio>

#include "common/dos_names.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/machine/machine.h"

namespace dospc {

// Shows or changes a file's DOS attributes. attrib_command sorts its words into set and clear
// masks and one path, reads the current attributes, then either writes the merged bits without
// output or prints one listing line. That listing is where it calls dos_full_path, which fills in
// the drive and directory from the machine state.
std::string dos_full_path(const pc::MachineState* st, const std::string& path) {
  std::string p;
  for (char c : path) p += c == '/' ? '\\' : char(std::toupper((unsigned char)c));
  unsigned drive = st->current_drive;
  if (p.size() >= 2 && p[1] == ':' && p[0] >= 'A' && p[0] <= 'Z') {
    drive = unsigned(p[0] - 'A');
    p = p.substr(2);
  }
  if (drive >= unsigned(pc::DOS_DRIVES)) drive = 2;
  // A relative path starts from the named drive's own directory, not the current drive's: "D:X"
  // uses cwd[3].
  if (p.empty() || p[0] != '\\') p = std::string(st->cwd[drive]) + "\\" + p;

  return dos_full_path_of(int(drive), p);
}

int attrib_command(const std::vector<std::string>& args) {
  int set = 0, clear = 0;
  std::string path;
  for (const auto& a : args) {
    if (dos_attrib_flag(a, set, clear)) continue;
    if (!path.empty() || a.empty() || a[0] == '+' || a[0] == '-') {
      std::fprintf(stderr, "dospc attrib: invalid parameter - %s\n", a.c_str());
      return 1;
    }
    path = a;
  }
  if (path.empty()) {
    std::fprintf(stderr, "dospc attrib: a DOS path is required\n");
    return 1;
  }

  int attr = dos_get_attributes(path.c_str());
  if (attr < 0) {
    std::fprintf(stderr, "dospc attrib: %s: %s\n", path.c_str(), dos_strerror(dos_errno()));
    return 1;
  }
  if (set || clear) {
    // Clear is applied after set, and bits outside these four are dropped before the write. With
    // read-only present, set = hidden and clear = read-only leave just hidden.
    int changed = ((attr | set) & ~clear) & (DOS_A_RDONLY | DOS_A_HIDDEN | DOS_A_SYSTEM | DOS_A_ARCH);
    if (dos_set_attributes(path.c_str(), changed) != 0) {
      std::fprintf(stderr, "dospc attrib: %s: %s\n", path.c_str(), dos_strerror(dos_errno()));
      return 1;
    }
    return 0;
  }
  std::printf("%c  %c%c%c     %s\n", attr & DOS_A_ARCH ? 'A' : ' ', attr & DOS_A_SYSTEM ? 'S' : ' ',
              attr & DOS_A_HIDDEN ? 'H' : ' ', attr & DOS_A_RDONLY ? 'R' : ' ',
              dos_full_path(pc::proc().st, path).c_str());
  return 0;
}

}  // namespace dospc
