// `trinket`: the game in a window. The mouse acts as a finger.
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/Commands.h"
#include "app/Startup.h"
#include "engine/core/Log.h"

#ifdef TRINKET_HAS_RENDER
#include "engine/platform/WindowLoop.h"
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
    if (std::string error = ParseStartOptions(args, options, rest); !error.empty()) {
        std::fprintf(stderr, "trinket: %s\n", error.c_str());
        return 2;
    }
    bool mute = false;
    for (const auto& a : rest) {
        if (a == "--mute") {
            mute = true;
            continue;
        }
        std::fprintf(stderr, "trinket: unknown option '%s' (see trinket --help)\n", a.c_str());
        return 2;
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
    if (!loop.Open(o)) {
        std::fprintf(stderr, "trinket: cannot open a window (no display?); try --headless\n");
        return 1;
    }
    // The game is built for the window's real size.
    options.screenWidth = loop.window()->DrawableWidth();
    options.screenHeight = loop.window()->DrawableHeight();
    std::unique_ptr<Game> game;
    try {
        game = std::make_unique<Game>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trinket: %s\n", e.what());
        return 2;
    }
    loop.Attach(game->engine());
    return loop.Run();
#endif
}

}  // namespace app
