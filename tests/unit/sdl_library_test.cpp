// SDL2 loaded on demand: the table the window and the sound output call
// through holds every function they use, and a library that is not there
// is reported by name rather than ending the launcher.
#ifdef DOSPC_HAVE_SDL2
#include "frontend/sdl/sdl_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SdlLibrary, TheInstalledLibraryHasEveryFunctionOfTheTable) {
  std::string err;
  ASSERT_TRUE(pc::sdl_load(err)) << err;
  const pc::SdlLibrary& s = pc::sdl();
#define PC_SDL_CHECK(name) EXPECT_NE(s.name, nullptr) << #name;
  PC_SDL_FUNCTIONS(PC_SDL_CHECK)
#undef PC_SDL_CHECK
  // The table reaches the library itself: a call answers.
  EXPECT_EQ(s.SDL_WasInit(0), 0u);
}

TEST(SdlLibrary, AMissingLibraryIsNamedInTheError) {
  pc::SdlLibrary table;
  std::string err;
  EXPECT_FALSE(pc::sdl_open_library("libSDL2-0.0-missing.so.9", table, err));
  EXPECT_NE(err.find("libSDL2-0.0-missing.so.9"), std::string::npos) << err;
  EXPECT_NE(err.find("libsdl2-2.0-0"), std::string::npos) << err;
}

}  // namespace
#endif
