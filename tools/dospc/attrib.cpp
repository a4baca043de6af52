// dospc attrib [+R|-R|+H|-H|+S|-S|+A|-A ...] DOSPATH
#include "tools/dospc/attrib.h"

#include <cctype>
#include <cstdio>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/machine/machine.h"

namespace dospc {

std::string dos_full_path(const pc::MachineState* st, const std::string& path) {
  std::string p;
  for (char c : path) p += c == '/' ? '\\' : char(std::toupper((unsigned char)c));
  unsigned drive = st->current_drive;
  if (p.size() >= 2 && p[1] == ':' && p[0] >= 'A' && p[0] <= 'Z') {
    drive = unsigned(p[0] - 'A');
    p = p.substr(2);
  }
  if (drive >= unsigned(pc::DOS_DRIVES)) drive = 2;
  if (p.empty() || p[0] != '\\') p = std::string(st->cwd[drive]) + "\\" + p;

  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('\\', i);
    if (j == std::string::npos) j = p.size();
    std::string name = p.substr(i, j - i);
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!name.empty() && name != ".") {
      parts.push_back(name);
    }
    i = j + 1;
  }
  std::string out = std::string(1, char('A' + drive)) + ":";
  for (const auto& name : parts) out += "\\" + name;
  return parts.empty() ? out + "\\" : out;
}

int attrib_command(const std::vector<std::string>& args) {
  int set = 0, clear = 0;
  std::string path;
  for (const auto& a : args) {
    if (a.size() == 2 && (a[0] == '+' || a[0] == '-')) {
      int bit = 0;
      switch (std::toupper((unsigned char)a[1])) {
        case 'R': bit = DOS_A_RDONLY; break;
        case 'H': bit = DOS_A_HIDDEN; break;
        case 'S': bit = DOS_A_SYSTEM; break;
        case 'A': bit = DOS_A_ARCH; break;
        default: break;
      }
      if (bit) {
        (a[0] == '+' ? set : clear) |= bit;
        (a[0] == '+' ? clear : set) &= ~bit;
        continue;
      }
    }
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
