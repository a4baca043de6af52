// Host libraries by dlopen (host_library.h).
#include "platform/machine/host_library.h"

#include <dlfcn.h>

namespace pc {

// Wraps dlopen and dlsym so that failure comes back as nullptr with a readable message; the handle
// from the first is what the second searches.
void* host_library_open(const char* soname, const char* what, const char* package, std::string& err) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    // dlerror may return null, so the soname stands in.
    err = std::string("cannot load ") + what + " (Debian's package " + package + "): " + (why ? why : soname);
  }
  return handle;
}

void* host_library_function(void* handle, const char* soname, const char* name, std::string& err) {
  void* f = dlsym(handle, name);
  if (!f) err = std::string(soname) + " has no " + name;
  return f;
}

}  // namespace pc
