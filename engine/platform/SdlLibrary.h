#pragma once
// SDL2, opened on the first window or sound device rather than at the program's start: a headless
// run never loads it, nor the desktop libraries behind it (X11, Wayland, PulseAudio...). Calls go
// through sdl::Name(...) in place of SDL_Name(...), once Load() has succeeded.
#include <SDL.h>

#include <string>

namespace engine::sdl {

#define TRINKET_SDL_FUNCTIONS(X)                                                                      \
    X(WasInit) X(InitSubSystem) X(QuitSubSystem) X(GetError) X(SetHint) X(GetCurrentVideoDriver)     \
    X(GetPreferredLocales) X(free) X(CreateWindow) X(DestroyWindow) X(GetWindowSize) X(SetWindowTitle) \
    X(PollEvent) X(GetKeyName) X(GL_SetAttribute) X(GL_CreateContext) X(GL_DeleteContext)            \
    X(GL_MakeCurrent) X(GL_SetSwapInterval) X(GL_GetDrawableSize) X(GL_SwapWindow)                   \
    X(GL_GetProcAddress) X(OpenAudioDevice) X(PauseAudioDevice) X(CloseAudioDevice)

#define TRINKET_SDL_DECLARE(name) extern decltype(&::SDL_##name) name;
TRINKET_SDL_FUNCTIONS(TRINKET_SDL_DECLARE)
#undef TRINKET_SDL_DECLARE

// Opens SDL2 once. "" when its functions are ready, else why not (the same answer every call).
const std::string& Load();

}  // namespace engine::sdl
