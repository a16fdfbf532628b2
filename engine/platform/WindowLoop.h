#pragma once
// The game in a window: initialise, then per frame poll the window into the engine's input,
// step the engine, draw it and swap; shut down on quit. Also makes screenshots of a run off
// screen.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Window.h"

namespace engine {

class Renderer;
class SceneRenderer;
class AudioDevice;

class WindowLoop {
public:
    struct Options {
        Window::Options window;
        bool sound = true;
        int frames = 0;             // stop after this many frames; 0 runs until the window closes
        float fixedStep = 0;        // > 0: every frame advances this many seconds (repeatable runs)
        std::string screenshot;     // with frames: write the last frame to this PNG
        // Called before each frame of Run with the frame's number, from 1.
        std::function<void(int)> beforeFrame;
    };

    WindowLoop();
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    // Opens the window and renderer, and sets the engine's screen to the drawable size; false
    // (logged) when there is no display. The game can be built after this, at the real size.
    bool Open(const Options& options);
    // Open without the screen: a game may be being built on another thread meanwhile. SyncScreen
    // sets the engine's screen to the drawable size once that game is done.
    bool OpenWindow(const Options& options);
    void SyncScreen();
    // Joins an engine: its sound goes to the sound card from now on.
    void Attach(Engine& engine);
    // Runs frames until the window closes (or `frames` have run), then shuts the engine down.
    // Returns 0, or 1 when the screenshot could not be written.
    int Run();
    // One frame: events, engine step, drawing. False once the window asked to close. F12 saves
    // the frame into the data folder.
    bool Frame(float dt);
    // The frame just drawn as "screenshot-<date>-<time>.png" in the data folder; its path, or
    // empty when it could not be written.
    std::string SaveScreenshotToDataFolder();

    Window* window() { return window_.get(); }
    Renderer* renderer() { return renderer_.get(); }
    SceneRenderer* sceneRenderer() { return scene_.get(); }

private:
    static void KeepHeapBetweenFrames();
    static double ThreadSeconds();  // processor time of the calling thread
    Engine* engine_ = nullptr;
    Options options_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<AudioDevice> audio_;
    bool quit_ = false;
    bool screenshotRequested_ = false;
    double stepSeconds_ = 0;  // the game's step in the counted frames, this thread's processor time
};

}  // namespace engine
