// A host library loaded when it is first needed (SDL2 for the window and the
// sound, libpng for the page dumps), rather than linked: linked, every start
// of a program or of the launcher would load it and what lies below it.
#pragma once
#include <string>

namespace pc {

// Opens `soname` for the rest of the process (never closed: the library's
// threads and exit work stay with it). nullptr with `err` "cannot load WHAT
// (Debian's package PACKAGE): why".
void* host_library_open(const char* soname, const char* what, const char* package, std::string& err);

// The function `name` of the library `handle` opened as `soname`; nullptr
// with `err` "SONAME has no NAME".
void* host_library_function(void* handle, const char* soname, const char* name, std::string& err);

}  // namespace pc
