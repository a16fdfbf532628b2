#pragma once
// The programs of the game, one per sub-command of `trinket`.
#include <string>
#include <vector>

namespace app {

using Args = std::vector<std::string>;

// `trinket [options]`: the game in a window.
int RunWindow(const Args& args);
// `trinket --headless [options]`: the game without a window, driven by JSON lines on stdin.
int RunHeadless(const Args& args);
// `trinket --screenshot FILE.png --frames N [options]`: renders frames off screen and writes a PNG.
int RunScreenshot(const Args& args);
// `trinket levelgen ...`: the level designers' generator.
int RunLevelGen(const Args& args);
// `trinket bot ...`: plays levels headless and reports how they went.
int RunBot(const Args& args);
// `trinket cloud register|login|logout ...`: the player's cloud account.
int RunCloud(const Args& args);

}  // namespace app
