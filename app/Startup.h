#pragma once
// Start-up shared by the window and the headless programs: the common flags, the engine, the
// scenes, and the loading scene's start.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Commands.h"
#include "engine/core/Engine.h"
#include "game/scenes/LoadingScene.h"

#ifdef TRINKET_HAS_RENDER
#include "engine/platform/WindowLoop.h"
#endif

namespace app {

// The scene every real start begins with; it creates the process-wide managers.
inline const std::string LOADING_SCENE_NAME = VornBase::LOADING_SCREEN_NAME;

struct StartOptions {
    std::optional<std::string> dataDir;  // --data-dir DIR
    std::optional<uint32_t> seed;        // --seed N
    int screenWidth = 1080;              // --screen WxH
    int screenHeight = 1920;
    std::string scene;                   // --scene NAME; empty: the game's first scene
    std::optional<int64_t> clock;        // --clock UNIX: the device clock starts there
    std::optional<std::string> cloudUrl;  // --cloud-url URL: the cloud service for this run
    // The driver and the bot: no network at all unless a cloud service is set (flag or settings),
    // so that a recorded session plays back the same.
    bool offlineWithoutCloud = false;
    // The device clock follows the game's real time from its start value instead of the system
    // clock, so that a headless run is repeatable.
    bool followGameClock = false;
    // With `scene` set: runs once the loading scene's managers exist, just before that scene opens
    // (the bot sets the level to play here).
    std::function<void()> beforeScene;
};

// Takes the common flags out of `args`; the others are left in `rest` in their order.
// Returns an error text, empty when the flags were good.
std::string ParseStartOptions(const Args& args, StartOptions& options, Args& rest);
// "1080x1920" -> 1080, 1920. Sizes from 1 to 16384.
bool ParseScreenSize(const std::string& text, int& width, int& height);

// The running game: the engine with the scenes registered and the first scene open.
class Game {
public:
    // Applies the options (data folder, seed, screen, clock), registers the scenes and opens the
    // loading scene. With `scene` set, the loading scene's start-up runs (save manager, record,
    // process-wide managers) until it hands over, and that scene opens instead of the one it
    // asked for. Throws std::runtime_error when the scene is unknown.
    explicit Game(const StartOptions& options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    engine::Engine& engine() { return *engine_; }
    const StartOptions& options() const { return options_; }
    // The device clock: moved by `seconds` on top of what the game clock has carried it.
    void AdvanceClock(int64_t seconds);
    // The device clock's value when the game started (written into recordings).
    int64_t clockStart() const { return clockStart_; }
    // One frame. A headless game that talks to a cloud service keeps to the wall clock, one
    // frame per 1/60 s, so that its waits and the network's answers line up as in a window.
    void StepFrame();
    bool pacedToWallClock() const { return paced_; }

private:
    void OpenFirstScene();
    StartOptions options_;
    std::unique_ptr<engine::Engine> engine_;
    int64_t clockStart_ = 0;
    bool paced_ = false;
    std::chrono::steady_clock::time_point nextFrame_{};
};

// Prints "trinket: <why>" on standard error and gives back `code` as the program's exit code.
int ExitWithError(const std::string& why, int code = 2);
// The game started with `options`, or none when it cannot start (the reason is printed).
std::unique_ptr<Game> StartGame(const StartOptions& options);

#ifdef TRINKET_HAS_RENDER
// Opens the window with `window` and builds the game at its size, lets `prepare` set it up, then
// runs the window until it closes, and ends the program with its exit code. Returns only when
// the game or the window cannot start (the program's exit code; `noWindow` is the message when
// no window opens).
int RunGameInWindow(engine::WindowLoop& loop, const engine::WindowLoop::Options& window, StartOptions options,
                    const std::string& noWindow, const std::function<void(Game&)>& prepare = nullptr);
#endif

}  // namespace app
