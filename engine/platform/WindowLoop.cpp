#include "engine/platform/WindowLoop.h"

#include <chrono>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Camera.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/AudioDevice.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

WindowLoop::WindowLoop(Engine& engine) : engine_(engine) {}

WindowLoop::~WindowLoop() {
    if (audio_) {
        audio_.reset();
        if (auto* a = engine_.FindSystem<AudioSystem>()) a->DetachOutput();
    }
    scene_.reset();
    renderer_.reset();
    window_.reset();
}

bool WindowLoop::Open(const Options& options) {
    options_ = options;
    window_ = Window::Create(options.window);
    if (!window_) return false;
    renderer_ = Renderer::Create(&Window::GetProcAddress);
    if (!renderer_) {
        window_.reset();
        return false;
    }
    Log::Info("[Window] drawing with " + renderer_->DeviceName());
    scene_ = std::make_unique<SceneRenderer>(*renderer_);
    if (options.sound) {
        audio_ = AudioDevice::Open(engine_.GetSystem<AudioSystem>().AttachOutput());
        if (!audio_) engine_.GetSystem<AudioSystem>().DetachOutput();
    }
    SyncScreen();
    return true;
}

void WindowLoop::SyncScreen() { Screen::Set(window_->DrawableWidth(), window_->DrawableHeight()); }

bool WindowLoop::Frame(float dt) {
    for (const auto& e : window_->PollEvents()) {
        switch (e.type) {
            case WindowEvent::Type::Quit: quit_ = true; break;
            case WindowEvent::Type::Resized: SyncScreen(); break;
            case WindowEvent::Type::PointerDown: engine_.input().QueuePointer(PointerPhase::Down, window_->ToScreen(e.position)); break;
            case WindowEvent::Type::PointerMove: engine_.input().QueuePointer(PointerPhase::Move, window_->ToScreen(e.position)); break;
            case WindowEvent::Type::PointerUp: engine_.input().QueuePointer(PointerPhase::Up, window_->ToScreen(e.position)); break;
            case WindowEvent::Type::KeyDown:
            case WindowEvent::Type::KeyUp:
                if (e.key) engine_.input().QueueKey(e.key, e.type == WindowEvent::Type::KeyDown);
                break;
        }
    }
    engine_.Step(dt, dt);
    scene_->Render(engine_, window_->DrawableWidth(), window_->DrawableHeight());
    return !quit_;
}

int WindowLoop::Run() {
    if (!window_) return 1;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    float dt = options_.fixedStep > 0 ? options_.fixedStep : Engine::DEFAULT_FRAME;
    int exitCode = 0;
    for (int frame = 1;; ++frame) {
        const bool last_frame = options_.frames > 0 && frame >= options_.frames;
        const bool running = Frame(dt);
        if (last_frame && !options_.screenshot.empty() && !renderer_->SaveScreenshot(options_.screenshot)) exitCode = 1;
        window_->SwapBuffers();
        if (!running || last_frame) break;
        if (options_.fixedStep <= 0) {
            const auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
    }
    engine_.Shutdown();
    return exitCode;
}

}  // namespace engine
