// Start of the game to the first frame of the main menu: offline, and with a synchronisation
// against a cloud service on this machine (the service's API in memory, over real HTTP). The
// frames run back to back, so the figure is the start's own work and the network's answer; a
// real start adds the hand-over's fixed wait (3 s offline, 2 s after a synchronisation).
// BM_HeadlessStateQuit is the whole program as a tool sees it: the built `trinket` beside this
// program started headless, asked for its state, told to quit, and waited for.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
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

// Runs `trinket --headless --data-dir DIR`, sends `input` and closes its standard input, and
// gives back what it wrote on standard output once it has ended; empty when it failed.
std::string RunHeadless(const fs::path& dir, const std::string& input) {
    const std::string exe = (fs::read_symlink("/proc/self/exe").parent_path() / "trinket").string();
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return {};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {};
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::string d = dir.string();
    std::string a0 = exe, a1 = "--headless", a2 = "--data-dir";
    char* argv[] = {a0.data(), a1.data(), a2.data(), d.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, exe.c_str(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    ::close(in[0]);
    ::close(out[1]);
    std::string answers;
    if (spawned == 0) {
        const bool sent = ::write(in[1], input.data(), input.size()) == ssize_t(input.size());
        ::close(in[1]);
        char buf[65536];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) answers.append(buf, size_t(n));
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0) answers.clear();
    } else {
        ::close(in[1]);
    }
    ::close(out[0]);
    return answers;
}

// Wall time of a whole headless run answering one state and quitting; with 1, each run gets a
// fresh data folder (a first start), with 0 the folder the previous run left.
void BM_HeadlessStateQuit(benchmark::State& state) {
    const bool fresh = state.range(0) != 0;
    const fs::path dir = fs::temp_directory_path() / ("trinket-bench-headless-" + std::to_string(::getpid()));
    const std::string input = "{\"cmd\":\"state\"}\n{\"cmd\":\"quit\"}\n";
    fs::remove_all(dir);
    if (!fresh && RunHeadless(dir, input).empty()) {
        state.SkipWithError("trinket --headless failed");
        return;
    }
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            fs::remove_all(dir);
            state.ResumeTiming();
        }
        const std::string answers = RunHeadless(dir, input);
        // Two answers, both good.
        if (answers.find("\"ok\":true") == std::string::npos || answers.find("\"ok\":true", answers.find('\n')) == std::string::npos) {
            state.SkipWithError("trinket --headless did not answer state and quit");
            break;
        }
    }
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_StartOffline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartWithLoopbackSync)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HeadlessStateQuit)->ArgName("fresh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();
BENCHMARK_MAIN();
