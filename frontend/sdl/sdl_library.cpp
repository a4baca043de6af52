// SDL2 by dlopen (sdl_library.h).
#include "frontend/sdl/sdl_library.h"

#include <cstdlib>

#include "platform/machine/host_library.h"

#ifndef PC_SDL_SONAME
#define PC_SDL_SONAME "libSDL2-2.0.so.0"
#endif

namespace pc {
namespace {

struct Loaded {
  SdlLibrary library;
  std::string err;  // "" when loaded
};

Loaded load() {
  Loaded l;
  sdl_open_library(PC_SDL_SONAME, l.library, l.err);
  return l;
}

// The host's library, loaded once for the process: the window's thread and
// the sound output may both ask first.
const Loaded& loaded() {
  static const Loaded l = load();
  return l;
}

}  // namespace

bool sdl_open_library(const char* soname, SdlLibrary& out, std::string& err) {
  void* handle = host_library_open(soname, "SDL2", "libsdl2-2.0-0", err);
  if (!handle) return false;
#define PC_SDL_LOOK_UP(name)                                                                        \
  out.name = reinterpret_cast<decltype(&::name)>(host_library_function(handle, soname, #name, err)); \
  if (!out.name) {                                                                                  \
    err += ": SDL 2.0.16 or newer is needed";                                                       \
    return false;                                                                                   \
  }
  PC_SDL_FUNCTIONS(PC_SDL_LOOK_UP)
#undef PC_SDL_LOOK_UP
  return true;
}

bool sdl_load(std::string& err) {
  if (loaded().err.empty()) return true;
  err = loaded().err;
  return false;
}

const SdlLibrary& sdl() {
  if (!loaded().err.empty()) std::abort();  // a caller that did not ask sdl_load() first
  return loaded().library;
}

}  // namespace pc
