// The tile bar's share of a level frame: the 250-item level at rest with six items of three kinds
// resting in the bar (no triple, no merge), timed per frame, with the tweens that stay alive.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"

using namespace VornBase;

static void BM_LevelFrameSixResting(benchmark::State& state) {
    benchsupport::PrepareWithContent("bar");
    engine::Random::InitState(7);
    engine::Engine eng;
    // 256 items: six of them go into the bar, 250 stay in the play area.
    std::vector<Level> levels(4, benchsupport::FullLevel(13));
    GameManager& gm = benchsupport::BuildLevelAtRest(eng, levels);
    for (const char* n : {"apple", "apple", "die", "die", "gift", "gift"}) benchsupport::IntoBar(gm, benchsupport::FirstInPlayArea(gm, n));
    eng.StepSeconds(5.0);  // the six land in their slots and the pile goes back to sleep
    for (auto _ : state) eng.Step();
    state.counters["liveTweens"] = double(eng.tweens().Count());
    state.counters["bar"] = double(gm.tileBar.size());
    state.counters["playArea"] = double(gm.itemsInCurrentLevel.size());
}
BENCHMARK(BM_LevelFrameSixResting)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
