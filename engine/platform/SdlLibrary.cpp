/*
 * Defines a pointer for each SDL function on the header's list and has Load() look them all up in
 * the shared library. Until that succeeds they must not be called.
 */
#include "engine/platform/SdlLibrary.h"

#include "engine/core/SharedLibrary.h"

namespace engine::sdl {

#define TRINKET_SDL_DEFINE(name) decltype(&::SDL_##name) name = nullptr;
TRINKET_SDL_FUNCTIONS(TRINKET_SDL_DEFINE)
#undef TRINKET_SDL_DEFINE

const std::string& Load() {
    // A static's initialiser runs once, even with several threads calling, so a failure is not
    // retried.
    static const std::string error = [] {
#define TRINKET_SDL_SYMBOL(name) LibrarySymbol{"SDL_" #name, reinterpret_cast<void**>(&name)},
        return OpenSharedLibrary("libSDL2-2.0.so.0", "libsdl2-2.0-0", {TRINKET_SDL_FUNCTIONS(TRINKET_SDL_SYMBOL)});
#undef TRINKET_SDL_SYMBOL
    }();
    return error;
}

}  // namespace engine::sdl
