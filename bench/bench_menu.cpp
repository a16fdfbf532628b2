// The main menu's costs: building the scene (its five pages, the dialogs and the chest window),
// and one frame of the menu while a won level's stars fly into the stars chest.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/UI.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/ChestsManager.h"
#include "game/meta/HeartsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/MainScene.h"

using namespace VornBase;

namespace {

// A fixed wall clock, so every run sees the same day.
void Prepare() {
    if (benchsupport::UsePrivateDataFolder("menu")) engine::WallClock::Set(1749988800);
}

// A fresh engine with the managers that outlive scenes, the player on level 25 back from a win.
struct Menu {
    std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
    LocalSaveManager* save = nullptr;
    BridgeManager* bridge = nullptr;
    Menu() {
        engine::BuildScope scope;
        save = engine::GameObject::Create("LocalSaveManager")->AddComponent<LocalSaveManager>();
        engine::GameObject::Create("HeartsManager")->AddComponent<HeartsManager>();
        bridge = engine::GameObject::Create("BridgeManager")->AddComponent<BridgeManager>();
        for (engine::Component* c : std::initializer_list<engine::Component*>{save, bridge})
            engine::DontDestroyOnLoad(c->gameObject());
    }
    void Build(bool fromWin) {
        save->InitialiseLocally();
        save->dadesLocals.actualLevel = 25;
        save->dadesLocals.totalStars = 22;
        bridge->SetEarnedStars(fromWin, 3, false);
        engine::BuildScope scope;
        BuildMainScene();
    }
};

void BM_BuildMainScene(benchmark::State& state) {
    Prepare();
    {
        // The sounds, the string tables and the loot tables are made once per run, before the
        // first menu: not part of a scene build.
        Menu warm;
        warm.Build(false);
        warm.eng->Step();
    }
    for (auto _ : state) {
        state.PauseTiming();
        Menu m;
        state.ResumeTiming();
        m.Build(false);
        m.eng->Step();
        benchmark::DoNotOptimize(m.eng->objects().size());
        state.PauseTiming();
        m.eng.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildMainScene)->Unit(benchmark::kMillisecond);

// The stars are in flight from 0.3 s after the menu opens until about 1.2 s.
void BM_MenuFrameWhileStarsFly(benchmark::State& state) {
    Prepare();
    Menu m;
    m.Build(true);
    m.eng->StepSeconds(0.45);
    auto* chests = engine::FindObjectOfType<ChestsManager>();
    // Only the flight is timed: the sequence does not move on to the chests.
    chests->starsFX->onAllArrived.clear();
    int frames = 0;
    for (auto _ : state) {
        if (!chests->starsFX->isPlaying()) {
            state.PauseTiming();
            // Start the flight again from its beginning.
            chests->starsFX->gameObject()->SetActive(true);
            chests->starsFX->emissionRate = 4;
            chests->starsFX->Play();
            m.eng->StepFrames(4);
            state.ResumeTiming();
        }
        m.eng->Step();
        ++frames;
    }
    state.counters["particles"] = chests->starsFX->particleCount();
}
BENCHMARK(BM_MenuFrameWhileStarsFly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
