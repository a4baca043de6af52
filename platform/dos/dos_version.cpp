#include "platform/dos_version.h"

#include <cstdlib>

#include "platform/machine/machine.h"

namespace {

// The digits on each side of the dot, as written: "6.22" -> 6 and 22.
unsigned part(bool minor) {
  const std::string& v = pc::setting("dos.version");
  size_t dot = v.find('.');
  if (dot == std::string::npos) return minor ? 0 : (unsigned)std::strtoul(v.c_str(), nullptr, 10);
  return (unsigned)std::strtoul(minor ? v.c_str() + dot + 1 : v.c_str(), nullptr, 10);
}

}  // namespace

unsigned dos_version_major(void) { return part(false); }
unsigned dos_version_minor(void) { return part(true); }
