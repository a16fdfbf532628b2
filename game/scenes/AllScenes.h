#pragma once
// Registers every scene of the game with the engine, once per engine, and the game's icons. The programs (window,
// headless driver, tools) and the tests that start the whole game call this.

namespace VornBase {

void RegisterScenes();

}  // namespace VornBase
