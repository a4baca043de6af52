// libpng, loaded when the first PNG is written. Every program links the
// platform, and only a run that dumps its graphics pages writes a PNG: linked
// against libpng, each start would load it and the zlib and libm below it.
#pragma once
#include <png.h>

#include <string>

namespace pc {

// The libpng functions the page dumps use.
#define PC_PNG_FUNCTIONS(X)                                                                         \
  X(png_create_write_struct) X(png_create_info_struct) X(png_destroy_write_struct) X(png_init_io) \
  X(png_set_IHDR) X(png_set_PLTE) X(png_set_longjmp_fn) X(png_write_info) X(png_write_row)        \
  X(png_write_end)

struct PngLibrary {
#define PC_PNG_POINTER(name) decltype(&::name) name = nullptr;
  PC_PNG_FUNCTIONS(PC_PNG_POINTER)
#undef PC_PNG_POINTER
};

// The library, loaded the first time (later calls give the same answer);
// nullptr with `err` when it or one of its functions is not there.
const PngLibrary* png_library(std::string& err);

}  // namespace pc
