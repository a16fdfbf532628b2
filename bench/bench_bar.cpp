// The tile bar's share of a level frame: the 250-item level at rest with six items of three kinds
// resting in the bar (no triple, no merge), timed per frame, with the tweens that stay alive.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/scenes/GameLevelScene.h"
#include "game/scenes/LevelContent.h"

using namespace VornBase;

namespace {

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    auto dir = std::filesystem::temp_directory_path() / ("trinket-bench-bar-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Paths::SetPersistentDataPath(dir.string());
    engine::PlayerPrefs::Reload();
    engine::Log::SetEchoToStderr(false);
    engine::Screen::Set(1080, 1920);
    if (std::string e = LevelContent::Load(); !e.empty()) {
        std::fprintf(stderr, "%s\n", e.c_str());
        std::exit(1);
    }
}

// 256 items: six of them go into the bar, 250 stay in the play area.
Level FullLevel() {
    auto t = [](const char* n) { return LevelContent::Template(n); };
    Level L;
    L.secondsLevel = 100000;
    L.secondsFor3Stars = 60;
    L.seconsFor2Stars = 30;
    for (const char* n : {"apple", "die", "gift"}) L.levelObjectives.push_back({t(n), 2, false});
    const char* groups[] = {"marble", "crate", "sponge", "phone", "cushion", "soda can"};
    const int qty[] = {13, 13, 13, 13, 13, 13};
    for (int g = 0; g < 6; ++g) L.levelItemGroups.push_back({t(groups[g]), qty[g], false});
    L.specialItems.push_back({t("golden egg"), 4, false});
    return L;
}

}  // namespace

static void BM_LevelFrameSixResting(benchmark::State& state) {
    Prepare();
    engine::Random::InitState(7);
    engine::Engine eng;
    std::vector<Level> levels(4, FullLevel());
    GameManager::levelNo = 3;  // no tutorial overlay
    GameLevelRefs refs;
    {
        engine::BuildScope scope;
        GameLevelSceneOptions options;
        options.levels = &levels;
        refs = GameLevelScene::Build(options);
    }
    GameManager& gm = *refs.gameManager;
    eng.StepSeconds(12.0);
    for (const char* n : {"apple", "apple", "die", "die", "gift", "gift"}) {
        const int id = LevelContent::Template(n)->GetComponent<ItemId>()->id;
        for (auto& r : gm.itemsInCurrentLevel) {
            if (r->GetComponent<ItemId>()->id != id) continue;
            engine::GameObject* item = r.raw();
            gm.tileBar.emplace_back(item);
            gm.RemoveFromPlayArea(item);
            item->GetComponent<ItemId>()->isInTileBar = true;
            item->GetComponent<engine::Rigidbody>()->isKinematic = true;
            item->GetComponent<engine::Collider>()->SetEnabled(false);
            break;
        }
    }
    eng.StepSeconds(5.0);  // the six land in their slots and the pile goes back to sleep
    for (auto _ : state) eng.Step();
    state.counters["liveTweens"] = double(eng.tweens().Count());
    state.counters["bar"] = double(gm.tileBar.size());
    state.counters["playArea"] = double(gm.itemsInCurrentLevel.size());
}
BENCHMARK(BM_LevelFrameSixResting)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
