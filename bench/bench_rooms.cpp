// The rooms page of the main menu, headless: opening a room card (the press and the frame its
// grow starts in) and one frame of the rooms page with the eight shipped rooms in its list.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/storage/Prefs.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/HeartsManager.h"
#include "game/meta/PageSwiper.h"
#include "game/meta/Room.h"
#include "game/meta/RoomsController.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/MainScene.h"

using namespace VornBase;

namespace {

void Prepare() {
    // The tutorial has been seen: the page is the player's own.
    if (benchsupport::UsePrivateDataFolder("rooms")) engine::PlayerPrefs::SetInt("tutorialRooms", 1);
}

// The main menu of a player in room 3 of 8, on the rooms page at rest.
RoomsController* OpenRoomsPage(engine::Engine& eng) {
    Prepare();
    LocalSaveManager* save = nullptr;
    {
        engine::BuildScope scope;
        save = engine::GameObject::Create("LocalSaveManager")->AddComponent<LocalSaveManager>();
        engine::GameObject::Create("HeartsManager")->AddComponent<HeartsManager>();
        engine::GameObject::Create("BridgeManager")->AddComponent<BridgeManager>();
    }
    save->InitialiseLocally();
    save->dadesLocals.actualLevel = 45;
    save->dadesLocals.roomNumber = 3;
    save->dadesLocals.totalHammers = 12;
    {
        engine::BuildScope scope;
        BuildMainScene();
    }
    eng.StepSeconds(1.0f);
    auto* rooms = engine::FindObjectOfType<RoomsController>();
    if (!rooms || rooms->myRooms.size() < 8) {
        std::fprintf(stderr, "the main menu has no eight rooms\n");
        std::exit(1);
    }
    engine::FindObjectOfType<PageSwiper>()->SwipeWithButton(2);
    eng.StepSeconds(1.0f);
    return rooms;
}

void BM_OpenRoomCard(benchmark::State& state) {
    engine::Engine eng;
    RoomsController* rooms = OpenRoomsPage(eng);
    Room* room = rooms->myRooms[2].get();
    for (auto _ : state) {
        room->ButtonPressed();
        eng.Step();
        state.PauseTiming();
        eng.StepSeconds(0.6f);
        rooms->BackClicked();
        eng.StepSeconds(0.6f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenRoomCard)->Unit(benchmark::kMicrosecond);

void BM_RoomsPageFrame(benchmark::State& state) {
    engine::Engine eng;
    OpenRoomsPage(eng);
    for (auto _ : state) eng.Step();
}
BENCHMARK(BM_RoomsPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
