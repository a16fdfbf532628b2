// Random test levels per second: with item templates as the test scene draws them, and with item
// names as `trinket levelgen` does (its levels carry strings, so copies cost more).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "game/content/LevelData.h"
#include "game/levelgen/LevelGenerator.h"

using namespace VornBase;

namespace {

constexpr int POOL = 49;  // the ordinary items the game ships

void BM_RandomLevelTemplates(benchmark::State& state) {
    engine::Engine eng;
    std::vector<engine::GameObject*> pool;
    for (int i = 0; i < POOL; ++i) pool.push_back(engine::GameObject::Create("item" + std::to_string(i)));
    LevelGenerator gen;
    engine::Random::InitState(1);
    for (auto _ : state) benchmark::DoNotOptimize(gen.RandomLevel<Level>(pool, pool));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomLevelTemplates)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RandomLevelNames(benchmark::State& state) {
    std::vector<std::string> pool;
    for (int i = 0; i < POOL; ++i) pool.push_back("ordinary item " + std::to_string(i));
    LevelGenerator gen;
    engine::Random::InitState(1);
    for (auto _ : state) benchmark::DoNotOptimize(gen.RandomLevel<LevelData>(pool, pool));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomLevelNames)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
