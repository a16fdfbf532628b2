// `trinket`: the game in a window. The mouse acts as a finger.
#include <cstdio>

#include "app/Commands.h"
#include "app/Startup.h"
#include "engine/core/Log.h"

#ifdef TRINKET_HAS_RENDER
#include "engine/platform/WindowLoop.h"
#include "game/scenes/SoundTable.h"
#endif

namespace app {

int RunWindow(const Args& args) {
#ifndef TRINKET_HAS_RENDER
    std::fprintf(stderr, "trinket: this build has no window; use --headless\n");
    return 2;
#else
    StartOptions options;
    Args rest;
    const bool screenGiven = [&] {
        for (const auto& a : args)
            if (a == "--screen") return true;
        return false;
    }();
    if (std::string error = ParseStartOptions(args, options, rest); !error.empty()) return ExitWithError(error);
    bool mute = false;
    for (const auto& a : rest) {
        if (a == "--mute") {
            mute = true;
            continue;
        }
        return ExitWithError("unknown option '" + a + "' (see trinket --help)");
    }

    engine::WindowLoop loop;
    engine::WindowLoop::Options o;
    o.sound = !mute;
    // A phone-shaped window that fits a desktop screen; --screen asks for another shape.
    if (screenGiven) {
        o.window.width = options.screenWidth;
        o.window.height = options.screenHeight;
        while (o.window.height > 1000 && o.window.width > 200) {
            o.window.width /= 2;
            o.window.height /= 2;
        }
    }
    // Sounds are made behind the window's start and the first frames rather than before them.
    VornBase::PrepareGameSoundsAhead();
    return RunGameInWindow(loop, o, options, "cannot open a window (no display?); try --headless");
#endif
}

}  // namespace app
