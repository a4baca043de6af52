// SDL2, loaded when the window or the host's sound is first asked for.
// The launcher starts every program; linked against SDL2 it would load the
// library and the fifty below it (X11, Wayland, PulseAudio, ALSA ...) at
// every start, headless runs and terminal runs included, which made a
// start three times as slow. The window and the sound output call SDL
// through this table instead.
#pragma once
#include <SDL.h>

#include <string>

namespace pc {

// The SDL functions the window and the sound output use.
#define PC_SDL_FUNCTIONS(X)                                                                             \
  X(SDL_CloseAudioDevice) X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_CreateWindow) X(SDL_DestroyWindow) \
  X(SDL_FillRect) X(SDL_FreeSurface) X(SDL_GetCurrentVideoDriver) X(SDL_GetDisplayUsableBounds)          \
  X(SDL_GetError) X(SDL_GetTicks) X(SDL_GetWindowFlags) X(SDL_GetWindowSurface) X(SDL_InitSubSystem)     \
  X(SDL_LockAudioDevice) X(SDL_LockSurface) X(SDL_MapRGB) X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) \
  X(SDL_PollEvent) X(SDL_PushEvent) X(SDL_Quit) X(SDL_QuitSubSystem) X(SDL_RegisterEvents)               \
  X(SDL_SetHint) X(SDL_SetWindowFullscreen) X(SDL_SetWindowMinimumSize) X(SDL_SetWindowTitle)            \
  X(SDL_StartTextInput) X(SDL_TLSCleanup) X(SDL_UnlockAudioDevice) X(SDL_UnlockSurface)                  \
  X(SDL_UpdateWindowSurface) X(SDL_UpperBlit) X(SDL_WaitEvent) X(SDL_WaitEventTimeout) X(SDL_WasInit)

struct SdlLibrary {
#define PC_SDL_POINTER(name) decltype(&::name) name = nullptr;
  PC_SDL_FUNCTIONS(PC_SDL_POINTER)
#undef PC_SDL_POINTER
};

// Loads SDL2 the first time (later calls give the same answer). False with
// `err` when the library or one of its functions is not there.
bool sdl_load(std::string& err);

// The loaded library; only after sdl_load() returned true.
const SdlLibrary& sdl();

// What sdl_load() does, for the library of `soname`: every function of the
// table looked up. False with `err` naming the library or the function.
bool sdl_open_library(const char* soname, SdlLibrary& out, std::string& err);

}  // namespace pc
