// The level scene's costs: one frame of a full level (250 items in the play area, at rest, awake
// or shuffled, six in the bar with a triple merging, physics included), building the scene for the
// largest authored level, and the memory a long headless run of that level holds.
// The frame cases hold a steady scene: each merged triple and its combo stars are cleared before
// the next is armed, so the figure does not depend on how long the case runs. One case lets them
// pile up over a fixed count of frames, as an endless combo would.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/scenes/GameLevelScene.h"
#include "game/scenes/LevelContent.h"

using namespace VornBase;

namespace {

int ItemsOf(const Level& L, float r) {
    int n = 0;
    for (auto* l : L.levelLetters) n += l ? 3 : 0;
    if (L.levelType == Level::LevelType::normal)
        for (auto& o : L.levelObjectives) n += 3 * o.levelItemQty;
    int e = GameManager::ExtraTriples(r, L.levelItemGroups.size());
    for (auto& g : L.levelItemGroups) n += 3 * (g.levelItemQty + e);
    for (auto& s : L.specialItems) n += s.levelItemQty;
    return n;
}

int LargestAuthoredLevel() {
    const auto& levels = LevelContent::AuthoredLevels();
    int best = 0;
    for (int i = 0; i < int(levels.size()); ++i)
        if (ItemsOf(levels[size_t(i)], engine::Screen::Aspect()) > ItemsOf(levels[size_t(best)], engine::Screen::Aspect()))
            best = i;
    return best;
}

// Frames between two shuffles in the shuffle case: the booster's 3 s wait, and a little.
constexpr int SHUFFLE_ROUND = 187;

}  // namespace

static void BM_LevelFrameFullPlayAreaWithMerge(benchmark::State& state) {
    benchsupport::PrepareWithContent("level");
    engine::Random::InitState(7);
    engine::Engine eng;
    // 253 items spawned; three of different kinds go into the bar, leaving 250 in the play area.
    std::vector<Level> levels(4, benchsupport::FullLevel(12));
    GameManager& gm = benchsupport::BuildLevelAtRest(eng, levels);
    for (const char* n : {"apple", "die", "gift"}) benchsupport::IntoBar(gm, benchsupport::FirstInPlayArea(gm, n));
    engine::GameObject* tripleTemplate = LevelContent::Template("banana");
    if (!tripleTemplate) tripleTemplate = LevelContent::Template("egg");
    const int mode = int(state.range(0));
    const bool pileUp = mode == 3;
    std::vector<engine::Ref<engine::GameObject>> merged;
    auto arm = [&] {
        if (!pileUp) {
            // What the last merge left: its three items (hidden) and its combo stars.
            for (auto& r : merged)
                if (r) engine::Destroy(r.raw());
            merged.clear();
            for (auto& star : gm.listStar)
                if (star) engine::Destroy(star->gameObject());
            gm.listStar.clear();
            gm.comboCounter = 0;
        }
        // A fresh triple of a kind not in the play area: the bar holds six and a merge starts.
        for (int k = 0; k < 3; ++k) {
            engine::GameObject* c = engine::Instantiate(tripleTemplate, {0, 2.5f, -6}, engine::Quaternion::identity());
            merged.emplace_back(c);
            gm.tileBar.emplace_back(c);
            c->GetComponent<ItemId>()->isInTileBar = true;
            c->GetComponent<engine::Rigidbody>()->isKinematic = true;
        }
        eng.Step();
    };
    // At rest the pile sleeps; picks wake the items around them for a few seconds.
    eng.StepSeconds(5.0);
    arm();
    int frame = 0, settledFrames = 0, settles = 0;
    bool asleep = true;
    double slowest = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (mode == 1)
            for (auto& r : gm.itemsInCurrentLevel) r->GetComponent<engine::Rigidbody>()->WakeUp();
        const int inRound = frame++ % SHUFFLE_ROUND;
        if (mode == 2 && inRound == 0) {
            gm.ShufflePowerup(true);
            asleep = false;
        }
        eng.Step();
        // When the pile is asleep again after the push, to a tenth of a second.
        if (mode == 2 && !asleep && inRound % 6 == 5 &&
            std::all_of(gm.itemsInCurrentLevel.begin(), gm.itemsInCurrentLevel.end(),
                        [](auto& r) { return r->template GetComponent<engine::Rigidbody>()->IsSleeping(); })) {
            asleep = true;
            settledFrames += inRound + 1;
            ++settles;
        }
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!gm.isMerging) {
            state.PauseTiming();
            arm();
            state.ResumeTiming();
        }
    }
    int sleeping = 0;
    for (auto& r : gm.itemsInCurrentLevel) sleeping += r->GetComponent<engine::Rigidbody>()->IsSleeping();
    state.counters["sleeping"] = sleeping;
    state.counters["slowestMs"] = slowest;
    if (mode == 2) {
        // Seconds from a push until the pile sleeps, over the rounds where it did; and how many did.
        state.counters["settleS"] = settles ? settledFrames * double(engine::Engine::DEFAULT_FRAME) / settles : -1.0;
        state.counters["settledRounds"] = settles;
    }
    state.counters["playArea"] = double(gm.itemsInCurrentLevel.size());
    state.counters["objects"] = double(eng.ObjectCount());
    state.counters["bar"] = double(gm.tileBar.size());
}
// Arg 0: the pile at rest. Arg 1: every item of the pile kept awake, as one pick leaves the whole
// pile for a second or so. Arg 2: the shuffle's push as often as its wait allows, the pile
// thrown up, landing and falling asleep again, timed over whole rounds. Arg 3: at rest, with
// every merged triple and combo star kept, over a fixed 3,000 frames (about 125 merges).
BENCHMARK(BM_LevelFrameFullPlayAreaWithMerge)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameFullPlayAreaWithMerge)->Arg(2)->Iterations(3 * SHUFFLE_ROUND)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameFullPlayAreaWithMerge)->Arg(3)->Iterations(3000)->Unit(benchmark::kMicrosecond);

static void BM_BuildLevelSceneLargestAuthored(benchmark::State& state) {
    benchsupport::PrepareWithContent("level");
    engine::Engine eng;
    GameLevelScene::Register();
    engine::SceneManager::RegisterScene("1-MainScene", [](engine::Scene&) {});
    const int index = LargestAuthoredLevel();
    GameManager::levelNo = index;
    LevelContent::AuthoredLevels();  // templates exist before the first load, as after the first level
    engine::SceneManager::RegisterScene("bench-empty", [](engine::Scene&) {});
    for (auto _ : state) {
        state.PauseTiming();
        eng.LoadScene("bench-empty");  // the previous level goes outside the timing
        eng.Step();
        state.ResumeTiming();
        eng.LoadScene(GameLevelScene::NAME);
        eng.Step();  // the load, then the level's set-up before its first frame
        benchmark::DoNotOptimize(GameManager::instance.get());
    }
    state.counters["level"] = index + 1;
    state.counters["items"] = double(GameManager::instance ? GameManager::instance->itemsInCurrentLevel.size() : 0);
}
BENCHMARK(BM_BuildLevelSceneLargestAuthored)->Unit(benchmark::kMillisecond);

// 10,000 frames (about 2.8 minutes of play) of the largest authored level; reports the peak
// resident memory of the process.
static void BM_TenThousandFramesLargestAuthored(benchmark::State& state) {
    benchsupport::PrepareWithContent("level");
    for (auto _ : state) {
        engine::Engine eng;
        GameLevelScene::Register();
        engine::SceneManager::RegisterScene("1-MainScene", [](engine::Scene&) {});
        GameManager::levelNo = LargestAuthoredLevel();
        eng.LoadSceneNow(GameLevelScene::NAME);
        for (int f = 0; f < 10000; ++f) eng.Step();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRssMiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_TenThousandFramesLargestAuthored)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
