#include "engine/platform/WindowLoop.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include <malloc.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Camera.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/AudioDevice.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/storage/Paths.h"

namespace engine {

WindowLoop::WindowLoop() = default;

WindowLoop::~WindowLoop() {
    audio_.reset();  // the sound card stops pulling before anything else goes
    // The scene renderer holds a reference to the renderer, and the renderer draws through the
    // window's GL context, so each goes before what it relies on.
    scene_.reset();
    renderer_.reset();
    window_.reset();
}

bool WindowLoop::Open(const Options& options) {
    if (!OpenWindow(options)) return false;
    SyncScreen();
    return true;
}

bool WindowLoop::OpenWindow(const Options& options) {
    options_ = options;
    KeepHeapBetweenFrames();
    window_ = Window::Create(options.window);
    if (!window_) return false;
    renderer_ = Renderer::Create(&Window::GetProcAddress);
    if (!renderer_) {
        window_.reset();
        return false;
    }
    Log::Info("[Window] drawing with " + renderer_->DeviceName());
    scene_ = std::make_unique<SceneRenderer>(*renderer_);
    return true;
}

void WindowLoop::Attach(Engine& engine) {
    engine_ = &engine;
    // An audio device that is already open is kept, so attaching again does not open a second one.
    if (options_.sound && !audio_) {
        auto& sound = engine.GetSystem<AudioSystem>();
        audio_ = AudioDevice::Open(sound.AttachOutput());
        // Without a device nothing would pull from the mixer, so the output is detached again.
        if (!audio_) sound.DetachOutput();
    }
}

void WindowLoop::KeepHeapBetweenFrames() {
    // The software GL driver takes megabytes for each drawn frame and gives them back at its end.
    // With glibc's own thresholds the heap's top went back to the system after most frames and
    // was faulted in again on the next, on the thread that draws. Blocks below 32 MB come from the
    // heap (glibc's own largest threshold), and the heap keeps up to 64 MB free at its top; the
    // peak stays that of the busiest frame.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// The engine's screen is measured in drawable pixels, the same units ToScreen gives for pointer
// positions.
void WindowLoop::SyncScreen() { Screen::Set(window_->DrawableWidth(), window_->DrawableHeight()); }

bool WindowLoop::Frame(float dt) {
    if (!engine_) return false;
    Engine& engine = *engine_;
    for (const auto& e : window_->PollEvents()) {
        switch (e.type) {
            case WindowEvent::Type::Quit: quit_ = true; break;
            case WindowEvent::Type::Resized: SyncScreen(); break;
            case WindowEvent::Type::PointerDown: engine.input().QueuePointer(PointerPhase::Down, window_->ToScreen(e.position)); break;
            case WindowEvent::Type::PointerMove: engine.input().QueuePointer(PointerPhase::Move, window_->ToScreen(e.position)); break;
            case WindowEvent::Type::PointerUp: engine.input().QueuePointer(PointerPhase::Up, window_->ToScreen(e.position)); break;
            case WindowEvent::Type::KeyDown:
                if (e.key == KeyCode::F12) screenshotRequested_ = true;
                [[fallthrough]];
            case WindowEvent::Type::KeyUp:
                if (e.key) engine.input().QueueKey(e.key, e.type == WindowEvent::Type::KeyDown);
                break;
            case WindowEvent::Type::Text: engine.input().QueueText(e.keyName); break;
            case WindowEvent::Type::Focus: engine.SetFocus(e.keyName == "gained"); break;
        }
    }
    const double before = ThreadSeconds();
    engine.Step(dt, dt);
    stepSeconds_ += ThreadSeconds() - before;
    scene_->Render(engine, window_->DrawableWidth(), window_->DrawableHeight());
    if (screenshotRequested_) {
        screenshotRequested_ = false;
        SaveScreenshotToDataFolder();
    }
    return !quit_;
}

std::string WindowLoop::SaveScreenshotToDataFolder() {
    const std::time_t now = std::time(nullptr);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::error_code ec;
    // With ec a failure does not throw; whether a path is returned depends on SaveScreenshot
    // alone.
    std::filesystem::create_directories(Paths::PersistentDataPath(), ec);
    const std::string path = (std::filesystem::path(Paths::PersistentDataPath()) / ("screenshot-" + std::string(stamp) + ".png")).string();
    return renderer_->SaveScreenshot(path) ? path : std::string();
}

double WindowLoop::ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

int WindowLoop::Run() {
    if (!window_ || !engine_) return 1;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    float dt = options_.fixedStep > 0 ? options_.fixedStep : Engine::DEFAULT_FRAME;
    int exitCode = 0;
    // What the frames drew, for the counted run's summary.
    int frames = 0, kept = 0, patched = 0, shadowMaps = 0, shadowMapsInPart = 0;
    Renderer::Stats drawn;
    const double threadStart = ThreadSeconds();
    stepSeconds_ = 0;
    for (int frame = 1;; ++frame) {
        const bool last_frame = options_.frames > 0 && frame >= options_.frames;
        if (options_.beforeFrame) options_.beforeFrame(frame);
        const bool running = Frame(dt);
        const Renderer::Stats& st = renderer_->LastFrameStats();
        ++frames;
        kept += st.layerKept ? 1 : 0;
        patched += st.layerPatched ? 1 : 0;
        shadowMaps += st.shadowMaps;
        shadowMapsInPart += st.shadowMapsInPart;
        if (!st.layerKept && !st.layerPatched) drawn = st;
        if (last_frame && !options_.screenshot.empty() && !renderer_->SaveScreenshot(options_.screenshot)) exitCode = 1;
        if (!running || last_frame) {
            window_->SwapBuffers();
            break;
        }
        // The swap waits until the frame is rasterised: the next frame's step and shadow pass
        // are prepared meanwhile, and it runs in the middle of them (see Renderer::PresentLater).
        renderer_->PresentLater([w = window_.get()] { w->SwapBuffers(); });
        if (options_.fixedStep <= 0) {
            // Without vsync (some drivers, virtual displays) keep to about 60 frames a second
            // rather than spinning the processor.
            auto now = Clock::now();
            const auto minFrame = std::chrono::microseconds(16000);
            if (now - last < minFrame) {
                // A frame in time is shown before the pause, not after it.
                renderer_->PresentNow();
                std::this_thread::sleep_for(minFrame - (now - last));
                now = Clock::now();
            }
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
    }
    if (options_.frames > 0) {
        // The figures a counted run is tuned by (scripts/measure-level.sh reads these lines). A
        // frame that kept its 3D layer sent none of it, and one drawn in part only a few meshes,
        // so the counts are of the last one drawn whole.
        Log::Info("[Window] last frame: " + std::to_string(drawn.triangles) + " triangles (" + std::to_string(drawn.shadowTriangles) +
                  " of them into the shadow map) in " + std::to_string(drawn.drawCalls) +
                  " draw calls, " + std::to_string(drawn.instances) + " instances, " + std::to_string(drawn.shadowMaps) +
                  " shadow maps drawn" +
                  (renderer_->LastFrameStats().layerKept || renderer_->LastFrameStats().layerPatched ? " (the last frame drawn whole)" : ""));
        Log::Info("[Window] of " + std::to_string(frames) + " frames, " + std::to_string(kept) + " kept the 3D layer drawn before and " +
                  std::to_string(shadowMaps) + " shadow maps were drawn; " + std::to_string(patched) +
                  " drew their 3D layer only where it changed; " + std::to_string(shadowMapsInPart) +
                  " shadow maps were drawn only where casters moved");
        // This thread also does the GL driver's vertex work and binning; the step is the game's own.
        char cpu[160];
        std::snprintf(cpu, sizeof cpu, "[Window] this thread's processor time in those frames: %.1f ms, %.1f ms of it in the game's step",
                      (ThreadSeconds() - threadStart) * 1e3, stepSeconds_ * 1e3);
        Log::Info(cpu);
    }
    engine_->Shutdown();
    return exitCode;
}

}  // namespace engine
