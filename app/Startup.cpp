#include "app/Startup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <stdexcept>
#include <thread>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/services/Settings.h"
#include "engine/services/WebAddress.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"
#include "engine/ui/UI.h"
#include "game/scenes/AllScenes.h"
#include "game/scenes/LevelContent.h"

namespace app {

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Keeps the device clock at start + the game's real time + what the player moved it by, so a
// headless run reads the same clock every time it is played.
class FollowingWallClock : public engine::EngineSystem {
public:
    int64_t start = 0;
    int64_t advanced = 0;
    void Apply() const {
        engine::WallClock::Set(start + advanced + int64_t(std::floor(engine::Time::unscaledTime)));
    }
    void OnPhysics(float) override { Apply(); }
};

// The longest the loading scene may take before --scene opens its scene regardless.
constexpr double MAX_LOADING_SECONDS = 60.0;

}  // namespace

bool ParseScreenSize(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!ParseNumber(text.substr(0, x), w) || !ParseNumber(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

std::string ParseStartOptions(const Args& args, StartOptions& options, Args& rest) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--data-dir") {
            if (!value(v) || v.empty()) return "--data-dir needs a folder";
            options.dataDir = v;
        } else if (a == "--seed") {
            uint32_t seed = 0;
            if (!value(v) || !ParseNumber(v, seed)) return "--seed needs a whole number from 0 to 4294967295";
            options.seed = seed;
        } else if (a == "--screen") {
            if (!value(v) || !ParseScreenSize(v, options.screenWidth, options.screenHeight))
                return "--screen needs a size like 1080x1920";
        } else if (a == "--scene") {
            if (!value(v) || v.empty()) return "--scene needs a scene name";
            options.scene = v;
        } else if (a == "--cloud-url") {
            if (!value(v) || v.empty()) return "--cloud-url needs the cloud service's address";
            if (std::string why = engine::WebAddress::Check(v); !why.empty()) return "--cloud-url: " + why;
            options.cloudUrl = v;
        } else if (a == "--clock") {
            int64_t t = 0;
            if (!value(v) || !ParseNumber(v, t) || t < 0 || t > INT32_MAX)
                return "--clock needs Unix seconds from 0 to 2147483647";
            options.clock = t;
        } else {
            rest.push_back(a);
        }
    }
    return {};
}

Game::Game(const StartOptions& options) : options_(options) {
    if (options_.dataDir) engine::Paths::SetPersistentDataPath(*options_.dataDir);
    if (options_.cloudUrl) engine::Settings::Override(engine::Settings::CLOUD_SERVICE_URL, *options_.cloudUrl);
    if (options_.offlineWithoutCloud) {
        if (engine::Settings::Get(engine::Settings::CLOUD_SERVICE_URL).empty())
            engine::Settings::Override(engine::Settings::OFFLINE, "true");
        else
            paced_ = !engine::Settings::GetBool(engine::Settings::OFFLINE);
    }
    // Another engine may have run in this process with other data (the bot plays many levels).
    engine::PlayerPrefs::Reload();
    engine::Screen::Set(options_.screenWidth, options_.screenHeight);
    if (!options_.seed) options_.seed = std::random_device{}();

    // Broken content stops the program before play, with every problem named.
    if (std::string problem = VornBase::LevelContent::Load(); !problem.empty())
        throw std::runtime_error("the game's content cannot be used:\n" + problem);

    engine_ = std::make_unique<engine::Engine>();
    engine::Random::InitState(*options_.seed);
    engine::InstallUIRaycaster();

    // A given start time, or a headless run, needs the clock to follow the game; otherwise the
    // device clock is the system's.
    engine::WallClock::UseSystemClock();
    clockStart_ = options_.clock ? *options_.clock : engine::WallClock::Now();
    if (options_.clock || options_.followGameClock) {
        auto& clock = engine_->GetSystem<FollowingWallClock>();
        clock.start = clockStart_;
        clock.Apply();
    }

    VornBase::RegisterScenes();
    OpenFirstScene();
}

Game::~Game() = default;

void Game::StepFrame() {
    if (paced_) {
        const auto now = std::chrono::steady_clock::now();
        const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(engine::Engine::DEFAULT_FRAME));
        // Far behind (a slow machine, a long command): start counting again rather than rush.
        if (nextFrame_ < now - std::chrono::milliseconds(250)) nextFrame_ = now;
        std::this_thread::sleep_until(nextFrame_);
        nextFrame_ += frame;
    }
    engine_->Step();
}

void Game::AdvanceClock(int64_t seconds) {
    if (auto* clock = engine_->FindSystem<FollowingWallClock>()) {
        clock->advanced += seconds;
        clock->Apply();
    } else {
        engine::WallClock::Advance(seconds);
    }
}

void Game::OpenFirstScene() {
    engine::Engine& eng = *engine_;
    const std::string& target = options_.scene;
    if (!target.empty() && !eng.HasScene(target)) throw std::runtime_error("unknown scene '" + target + "'");
    if (!eng.HasScene(LOADING_SCENE_NAME)) {
        // A build without the loading scene: open the asked scene without the managers.
        engine::Log::Warning("The loading scene '" + LOADING_SCENE_NAME + "' is not registered");
        if (!target.empty()) {
            if (options_.beforeScene) options_.beforeScene();
            eng.LoadSceneNow(target);
        }
        return;
    }
    eng.LoadSceneNow(LOADING_SCENE_NAME);
    if (target.empty() || target == LOADING_SCENE_NAME) return;

    // The loading scene sets up the record and the managers, then asks for its next scene; that
    // request is replaced by the asked one.
    const double end = engine::Time::time + MAX_LOADING_SECONDS;
    while (!eng.IsLoadPending() && engine::Time::time < end) StepFrame();
    if (!eng.IsLoadPending())
        engine::Log::Warning("The loading scene did not hand over in " + std::to_string(int(MAX_LOADING_SECONDS)) +
                             " s; opening '" + target + "' anyway");
    if (options_.beforeScene) options_.beforeScene();
    eng.LoadScene(target);
    eng.Step();
}

int ExitWithError(const std::string& why, int code) {
    std::fprintf(stderr, "trinket: %s\n", why.c_str());
    return code;
}

std::unique_ptr<Game> StartGame(const StartOptions& options) {
    try {
        return std::make_unique<Game>(options);
    } catch (const std::exception& e) {
        ExitWithError(e.what());
        return nullptr;
    }
}

#ifdef TRINKET_HAS_RENDER
int RunGameInWindow(engine::WindowLoop& loop, const engine::WindowLoop::Options& window, StartOptions options,
                    const std::string& noWindow, const std::function<void(Game&)>& prepare) {
    std::unique_ptr<Game> game;
    // Without an X11 or Wayland desktop (a console, say) the window may well not open: then no
    // game is built, and no data folder made, before it has.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !window.window.allowOffscreen) {
        if (!loop.OpenWindow(window)) return ExitWithError(noWindow, 1);
        options.screenWidth = loop.window()->DrawableWidth();
        options.screenHeight = loop.window()->DrawableHeight();
        game = StartGame(options);
    } else {
        // The game is built on a thread of its own while SDL, the GL driver and the renderer
        // start here, for the size asked of the window: the drawable size SDL gives X11 and
        // offscreen windows. Where a desktop scales it, SyncScreen tells the game the real size
        // before its first frame, as a resize would.
        options.screenWidth = std::max(1, window.window.width);
        options.screenHeight = std::max(1, window.window.height);
        engine::Window::UseDesktopLocales();
        std::exception_ptr failure;
        std::thread builder([&] {
            try {
                game = StartGame(options);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        const bool open = loop.OpenWindow(window);
        builder.join();
        if (failure) std::rethrow_exception(failure);
        if (!open) return ExitWithError(noWindow, 1);
    }
    if (!game) return 2;
    loop.SyncScreen();
    if (prepare) prepare(*game);
    loop.Attach(game->engine());
    const int code = loop.Run();
    // The game has shut down and saved; its objects go now, so that the work they own (uploads
    // to the cloud service) ends as it should. The window, the GL context and the rest of the
    // process's memory are left to the system: tearing them down took a short run tens of
    // milliseconds, with nothing kept by it.
    game.reset();
    std::fflush(nullptr);
    std::_Exit(code);
}
#endif

}  // namespace app
