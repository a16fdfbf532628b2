// Start of the game to the first frame of the main menu: offline, and with a synchronisation
// against a cloud service on this machine (the service's API in memory, over real HTTP). The
// frames run back to back, so the figure is the start's own work and the network's answer; a
// real start adds the hand-over's fixed wait (3 s offline, 2 s after a synchronisation).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/services/CloudAccount.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"
#include "engine/ui/UI.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/AllScenes.h"
#include "game/scenes/LevelContent.h"
#include "game/scenes/LoadingScene.h"
#include "game/shared/DataToSaveJson.h"
#include "game/shared/GameMaster.h"
#include "tests/common/FakeCloudService.h"

namespace fs = std::filesystem;

namespace {

VornBase::DataToSave Player(int level) {
    VornBase::DataToSave r;
    r.actualLevel = level;
    r.goldCoins = 300;
    r.totalHammers = 5;
    r.roomNumber = 1;
    r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(5, 0);
    r.boosterIman = r.boosterBorrador = r.boosterRemoli = r.boosterGel = 3;
    return r;
}

void StartToMainMenu(benchmark::State& state, bool cloud) {
    engine::Log::SetEchoToStderr(false);
    testsupport::FakeCloudService service;
    const fs::path dir = fs::temp_directory_path() / ("trinket-bench-start-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::Paths::SetPersistentDataPath(dir.string());
    engine::Settings::ClearOverrides();
    if (cloud) {
        engine::Settings::Override(engine::Settings::CLOUD_SERVICE_URL, service.Url());
        engine::CloudAccount::SaveSession({service.Url(), "bench", service.TokenFor("bench")});
        service.Write("bench", "gametestv3", VornBase::DataToSaveJson::Write(Player(8)));
    } else {
        engine::Settings::Override(engine::Settings::OFFLINE, "true");
    }
    if (!VornBase::LevelContent::Load().empty()) {
        state.SkipWithError("the game's content cannot be loaded");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            engine::Engine scratch;  // the player's file as the last run left it
            auto* save = engine::GameObject::Create("save")->AddComponent<VornBase::LocalSaveManager>();
            save->dadesLocals = Player(6);
            save->SaveGameLocally();
        }
        engine::PlayerPrefs::Reload();
        state.ResumeTiming();

        engine::Engine eng;
        engine::InstallUIRaycaster();
        VornBase::RegisterScenes();
        eng.LoadSceneNow(VornBase::LOADING_SCREEN_NAME);
        while (engine::SceneManager::ActiveSceneName() != VornBase::GameMaster::MAIN_SCREEN_NAME) {
            eng.Step();
            ++frames;
            // Waiting on the network: let the answer come rather than spin.
            if (engine::Services::Cloud().IsSynchronizing() || engine::Services::Http().PendingCount())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        eng.Step();  // the first frame of the main menu
    }
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    engine::Settings::ClearOverrides();
    engine::Paths::ResetOverrides();
    fs::remove_all(dir);
}

void BM_StartOffline(benchmark::State& state) { StartToMainMenu(state, false); }
void BM_StartWithLoopbackSync(benchmark::State& state) { StartToMainMenu(state, true); }

}  // namespace

BENCHMARK(BM_StartOffline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartWithLoopbackSync)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
