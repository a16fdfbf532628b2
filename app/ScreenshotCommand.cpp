// `trinket --screenshot FILE.png --frames N`: plays N frames off screen at a fixed 1/60 s and
// writes the last one as a PNG. A script of driver commands can set the scene up first, and act
// between drawn frames.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>

#include "app/Commands.h"
#include "app/Startup.h"
#include "app/driver/Driver.h"
#include "engine/core/Log.h"

#ifdef TRINKET_HAS_RENDER
#include "engine/platform/WindowLoop.h"
#endif

namespace app {

int RunScreenshot(const Args& args) {
#ifndef TRINKET_HAS_RENDER
    std::fprintf(stderr, "trinket: this build has no renderer\n");
    return 2;
#else
    StartOptions options;
    Args rest;
    if (std::string error = ParseStartOptions(args, options, rest); !error.empty()) return ExitWithError(error);
    std::string path, script;
    int frames = 1;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        const bool hasValue = i + 1 < rest.size();
        if (a == "--screenshot" && hasValue) {
            path = rest[++i];
        } else if (a == "--script" && hasValue) {
            script = rest[++i];
        } else if (a == "--frames" && hasValue) {
            const std::string& v = rest[++i];
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), frames);
            if (ec != std::errc() || end != v.data() + v.size() || frames < 1 || frames > 1000000)
                return ExitWithError("--frames needs a whole number from 1 to 1000000");
        } else {
            return ExitWithError("unknown option or missing value '" + a + "' (see trinket --help)");
        }
    }
    if (path.empty()) return ExitWithError("--screenshot needs a file name");
    std::ifstream scriptFile;
    if (!script.empty()) {
        scriptFile.open(script);
        if (!scriptFile) return ExitWithError("cannot read the script " + script);
    }

    engine::WindowLoop loop;
    engine::WindowLoop::Options o;
    o.window.visible = false;
    o.window.vsync = false;
    o.window.resizable = false;
    o.window.allowOffscreen = true;
    o.window.width = options.screenWidth;
    o.window.height = options.screenHeight;
    o.sound = false;
    o.frames = frames;
    o.fixedStep = 1.0f / 60.0f;
    o.screenshot = path;
    // A repeatable run: the device clock follows the game.
    options.followGameClock = true;
    // The script's lines run before the first drawn frame; a line {"draw":N} lets N frames be
    // drawn before the lines after it run (taps while the window draws, say).
    std::unique_ptr<Driver> driver;
    std::string line;
    int lineNo = 0, nextLines = 0;
    auto runLines = [&](int drawn) {
        if (!driver || !scriptFile.is_open() || drawn < nextLines) return;
        while (std::getline(scriptFile, line)) {
            ++lineNo;
            const size_t first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos || line[first] == '#') continue;
            const Driver::Json j = Driver::Json::parse(line, nullptr, false);
            if (j.is_object() && j.contains("draw") && !j.contains("cmd")) {
                const Driver::Json& n = j["draw"];
                if (n.is_number_integer() && n.get<int64_t>() >= 0 && n.get<int64_t>() <= 1000000) {
                    nextLines = drawn + static_cast<int>(n.get<int64_t>());
                    return;
                }
                engine::Log::Warning(script + ":" + std::to_string(lineNo) + ": \"draw\" needs a whole number of frames from 0 to 1000000");
                continue;
            }
            const Driver::Json answer = Driver::Json::parse(driver->HandleLine(line), nullptr, false);
            if (answer.is_discarded() || !answer.value("ok", false))
                engine::Log::Warning(script + ":" + std::to_string(lineNo) + ": " +
                                     (answer.is_discarded() ? std::string("failed") : answer.value("error", std::string("failed"))));
            if (driver->quitRequested()) break;
        }
        scriptFile.close();
    };
    o.beforeFrame = [&](int frame) { runLines(frame - 1); };
    return RunGameInWindow(loop, o, options, "no OpenGL display for the screenshot", [&](Game& game) {
        if (!scriptFile.is_open()) return;
        driver = std::make_unique<Driver>(game);
        runLines(0);
    });
#endif
}

}  // namespace app
