// One engine frame with 1,000 active components, 500 waiting routines and 500 running tweens.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {
struct Spinner : Component {
    float angle = 0;
    void Update() override { angle += 0.5f; }
    // The wait of 1e9 s is over 31 years, so a started routine is still waiting when the run ends
    // and the load per frame stays constant.
    Routine LongWait() { co_await WaitForSeconds{1e9f}; }
};

void BM_EngineFrame(benchmark::State& state) {
    Engine eng;
    std::vector<Spinner*> spinners;
    for (int i = 0; i < 1000; ++i) spinners.push_back(GameObject::Create("s")->AddComponent<Spinner>());
    for (int i = 0; i < 500; ++i) spinners[size_t(i)]->StartCoroutine(spinners[size_t(i)]->LongWait());
    for (int i = 0; i < 500; ++i)
        Tweens::Move(spinners[size_t(i)]->transform(), {float(i), 1, 2}, 1e9f);
    // One untimed frame comes first, to keep first-frame work out of the measured loop.
    eng.Step();
    for (auto _ : state) eng.Step();
    // Both counts are read after the loop, to show the load that was still there.
    state.counters["routines"] = double(eng.routines().Count());
    state.counters["tweens"] = double(eng.tweens().Count());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
