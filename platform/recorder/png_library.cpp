// libpng by dlopen (png_library.h); built when the build found libpng's
// headers.
#ifdef DOSPC_HAVE_PNG
#include "platform/recorder/png_library.h"

#include "platform/machine/host_library.h"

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
  void* handle = host_library_open(kSoname, "libpng", "libpng16-16", l.err);
  if (!handle) return l;
#define PC_PNG_LOOK_UP(name)                                                                                   \
  l.library.name = reinterpret_cast<decltype(&::name)>(host_library_function(handle, kSoname, #name, l.err)); \
  if (!l.library.name) return l;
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
