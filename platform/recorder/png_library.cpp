// libpng by dlopen (png_library.h); built when the build found libpng's
// headers.
#ifdef DOSPC_HAVE_PNG
#include "platform/recorder/png_library.h"

#include <dlfcn.h>

namespace pc {
namespace {

// The soname of the headers' series: the library checks the version the
// caller was built with, and 1.6 reads 1.6 only.
constexpr const char* kSoname = "libpng16.so.16";

struct Loaded {
  PngLibrary library;
  std::string err;  // "" when loaded
};

Loaded load() {
  Loaded l;
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);  // kept for the process
  if (!handle) {
    const char* why = dlerror();
    l.err = std::string("cannot load libpng (Debian's package libpng16-16): ") + (why ? why : kSoname);
    return l;
  }
#define PC_PNG_LOOK_UP(name)                                                  \
  l.library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (!l.library.name && l.err.empty()) l.err = std::string(kSoname) + " has no " #name;
  PC_PNG_FUNCTIONS(PC_PNG_LOOK_UP)
#undef PC_PNG_LOOK_UP
  return l;
}

}  // namespace

const PngLibrary* png_library(std::string& err) {
  static const Loaded l = load();  // the library of the process, whoever asks first
  if (!l.err.empty()) {
    err = l.err;
    return nullptr;
  }
  return &l.library;
}

}  // namespace pc
#endif
