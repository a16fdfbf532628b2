// Cost of one magnet use and one eraser use in the real level scene with 250 items lying in the
// play area. Each use also saves the player record, as in the game.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemCollect.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/GameLevelScene.h"
#include "game/scenes/LevelContent.h"

using namespace VornBase;

namespace {

constexpr size_t ITEMS = 250;
constexpr int LEVEL_INDEX = 20;  // past the tutorials

struct LevelBench {
    std::filesystem::path dir;
    std::unique_ptr<engine::Engine> eng;
    std::vector<Level> levels;
    GameManager* gm = nullptr;
    LocalSaveManager* save = nullptr;

    LevelBench() {
        dir = std::filesystem::temp_directory_path() / ("trinket-bench-boosters-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        engine::Paths::SetPersistentDataPath(dir.string());
        engine::PlayerPrefs::Reload();
        engine::Log::SetEchoToStderr(false);
        engine::Random::InitState(99);
        if (!LevelContent::Load().empty()) throw std::runtime_error("content did not load");
        eng = std::make_unique<engine::Engine>();
        engine::Screen::Set(1080, 1920);  // a 9:16 phone: one extra triple per group, less one for many groups
        engine::SceneManager::RegisterScene("1-MainScene", [](engine::Scene&) {});
        MenuManager::gameIsPause = false;
        {
            engine::BuildScope scope;
            auto* go = engine::GameObject::Create("LocalSaveManager");
            engine::DontDestroyOnLoad(go);
            save = go->AddComponent<LocalSaveManager>();
            save->InitialiseLocally();
            save->dadesLocals.actualLevel = LEVEL_INDEX + 1;
        }
        // 60 objective items, 189 fillers of seven ids and the hammer of a rooms level: 250.
        Level L;
        L.levelNum = "bench";
        L.secondsLevel = 100000;
        auto add = [](std::vector<LevelGroupTarget>& to, const char* name, int qty) {
            to.push_back({LevelContent::Template(name), qty, false});
        };
        add(L.levelObjectives, "apple", 10);
        add(L.levelObjectives, "die", 10);
        for (const char* name : {"marble", "gift", "egg", "party hat", "lifebuoy", "fir tree", "bell"})
            add(L.levelItemGroups, name, 9);
        levels.assign(LEVEL_INDEX + 1, L);
        {
            engine::BuildScope scope;
            GameLevelSceneOptions options;
            options.levels = &levels;
            gm = GameLevelScene::Build(options).gameManager;
        }
        eng->StepSeconds(3);  // the pile settles and every item can be tapped
        if (gm->itemsInCurrentLevel.size() != ITEMS) 
            throw std::runtime_error("expected " + std::to_string(ITEMS) + " items, the level made " +
                                     std::to_string(gm->itemsInCurrentLevel.size()));
    }
    ~LevelBench() {
        eng.reset();
        engine::Paths::ResetOverrides();
        std::filesystem::remove_all(dir);
    }
};

void BM_MagnetUse(benchmark::State& state) {
    LevelBench b;
    GameManager* gm = b.gm;
    const auto objectives = gm->itemObjectives;
    for (auto _ : state) {
        gm->MagnetPowerUp(false);
        state.PauseTiming();
        if (gm->tileBar.size() != 3) state.SkipWithError("the magnet took nothing");
        // Back as it was: the taken items to the play area, the objective list and stock refilled.
        for (auto& item : gm->tileBar) gm->itemsInCurrentLevel.push_back(item);
        gm->tileBar.clear();
        gm->itemObjectives = objectives;
        gm->boosterBusy = false;
        gm->boosterImanQty = 3;
        state.ResumeTiming();
    }
    state.counters["items"] = double(gm->itemsInCurrentLevel.size());
}
BENCHMARK(BM_MagnetUse)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_EraserUse(benchmark::State& state) {
    LevelBench b;
    GameManager* gm = b.gm;
    for (auto _ : state) {
        state.PauseTiming();
        // Five different ids from the front of the play area into the bar.
        std::vector<int32_t> picked;
        for (size_t i = 0; i < gm->itemsInCurrentLevel.size() && picked.size() < 5; ++i) {
            auto item = gm->itemsInCurrentLevel[i];
            int32_t id = GameManager::KeyOf(item);
            if (std::find(picked.begin(), picked.end(), id) != picked.end()) continue;
            picked.push_back(id);
            item->GetComponent<ItemCollect>()->OnMouseUpAsButton();
            --i;
        }
        gm->boosterBorradorQty = 3;
        state.ResumeTiming();
        gm->EraserPowerup(false);
        state.PauseTiming();
        if (gm->itemsInCurrentLevel.size() != ITEMS) state.SkipWithError("the eraser sent back too few");
        b.eng->StepSeconds(0.15);  // the bar clears
        state.ResumeTiming();
    }
    state.counters["items"] = double(gm->itemsInCurrentLevel.size());
}
BENCHMARK(BM_EraserUse)->Unit(benchmark::kMicrosecond)->Iterations(100)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
