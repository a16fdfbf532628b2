/*
 * Builds the menu in a fixed order and gives tests direct pointers into it. SetUp registers the
 * scenes and creates the managers that stay alive between scenes; Open then writes a Player and a
 * Win into them, builds the menu, looks up its components and runs one frame. Until Open or Build
 * has run, the pointers to the menu's own components are null. A test that restarts the engine
 * must call MakeSurvivors again before Open, since Open writes through those managers.
 */
#pragma once
// The main menu scene built by the real builder over a player record, with the managers that
// outlive scenes, a private data folder, a fixed wall clock and a captured log.
#include <functional>

#include "../levelflow/FlowFixture.h"
#include "engine/services/Analytics.h"
#include "engine/services/Localization.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/ChestsManager.h"
#include "game/meta/DailyRewardsManager.h"
#include "game/meta/HeartsManager.h"
#include "game/meta/LoadLootInfo.h"
#include "game/meta/PageSwiper.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/MainScene.h"
#include "game/shared/DoNotDestroy.h"
#include "game/shared/GameMaster.h"
#include "game/ui/PopupManager.h"
#include "game/ui/SoundManager.h"

namespace menutest {

// Tests name only the fields they care about, as in {.level = 16, .coins = 100}. Designated
// initialisers must follow the order of declaration, so moving a field can break callers.
struct Player {
    int level = 5;
    int coins = 200;
    int stars = 0;
    int hammers = 5;
    int room = 1;
    int lives = 5;
};

// The defaults mean that the player comes to the menu without a level just won.
struct Win {
    bool won = false;
    int stars = 0;
    bool hammer = false;
};

class MenuTest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        engine::Analytics::Reset();
        engine::Localization::Reset();
        // The level scene is registered with an empty builder, so its name is known to the scene
        // manager without a level being built.
        engine::SceneManager::RegisterScene("2-GameLevel", [](engine::Scene&) {});
        VornBase::RegisterMainScene();
        MakeSurvivors();
    }
    void TearDown() override {
        // The language is static state and would otherwise pass on to the next test in the
        // process.
        engine::Localization::Reset();
        FlowTest::TearDown();
    }
    void MakeSurvivors() {
        engine::BuildScope scope;
        save = engine::GameObject::Create("LocalSaveManager")->AddComponent<VornBase::LocalSaveManager>();
        hearts = engine::GameObject::Create("HeartsManager")->AddComponent<VornBase::HeartsManager>();
        bridge = engine::GameObject::Create("BridgeManager")->AddComponent<VornBase::BridgeManager>();
        // The list names its element type because the three pointers have different types, from
        // which a plain braced list could not deduce one.
        for (engine::Component* c : std::initializer_list<engine::Component*>{save, hearts, bridge})
            DontDestroyOnLoad(c->gameObject());
    }
    // The record as the level scene left it, then the menu built and its first frame run.
    void Open(const Player& p, const Win& w = {}) {
        // Runs before the assignments, so that the test's values overwrite whatever it puts in the
        // record.
        save->InitialiseLocally();
        auto& r = save->dadesLocals;
        r.actualLevel = p.level;
        r.goldCoins = p.coins;
        r.totalStars = p.stars;
        r.totalHammers = p.hammers;
        r.roomNumber = p.room;
        hearts->currentLives = p.lives;
        // Five lives are full and wait for nothing. With fewer, the time is stored as well, since
        // the wait for the next heart is counted from it.
        if (p.lives < 5) hearts->SaveLivesTime();
        // Must come before Build, so the result is already there in the menu's first frame.
        bridge->SetEarnedStars(w.won, w.stars, w.hammer);
        Build();
    }
    void Build() {
        {
            // The inner block closes the build scope before Find and the first frame run.
            engine::BuildScope scope;
            VornBase::BuildMainScene();
        }
        Find();
        eng->Step();
    }
    void Find() {
        menu = engine::FindObjectOfType<VornBase::CanvasManager>();
        chests = engine::FindObjectOfType<VornBase::ChestsManager>();
        daily = engine::FindObjectOfType<VornBase::DailyRewardsManager>();
        swiper = engine::FindObjectOfType<VornBase::PageSwiper>();
        // The argument includes inactive objects in the search.
        loot = engine::FindObjectOfType<VornBase::LoadLootInfo>(true);
    }
    // Steps frames until `done` holds, at most `seconds`; whether it came.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        // Counts simulated time, not real time. The condition is checked before each step, so one
        // that already holds runs no frame, and once more at the end for the last step.
        for (double t = 0; t < seconds; t += engine::Engine::DEFAULT_FRAME) {
            if (done()) return true;
            eng->Step();
        }
        return done();
    }
    bool IsOpen(const std::string& id) {
        auto* popups = VornBase::PopupManager::Instance();
        // Entries of the list can be null and are skipped.
        for (auto& p : popups->activePopups)
            if (p && popups->IdOf(p.get()) == id) return true;
        return false;
    }
    engine::Button* ButtonNamed(const std::string& name) {
        // Also finds buttons that are hidden. The first match wins and null means there is none,
        // so a name shared by several buttons needs its own search.
        for (auto* b : engine::FindObjectsOfType<engine::Button>(true))
            if (b->gameObject()->name == name) return b;
        return nullptr;
    }
    engine::GameObject* Named(const std::string& name) {
        // Goes through RectTransforms, so it finds only UI objects.
        for (auto* t : engine::FindObjectsOfType<engine::RectTransform>(true))
            if (t->gameObject()->name == name) return t->gameObject();
        return nullptr;
    }
    bool WindowOpen() const { return menu->chestPanel && menu->chestPanel->activeSelf(); }
    int Coins() const { return save->dadesLocals.goldCoins; }

    // None of these pointers owns its object. MakeSurvivors sets the first three and Find the
    // rest.
    VornBase::LocalSaveManager* save = nullptr;
    VornBase::HeartsManager* hearts = nullptr;
    VornBase::BridgeManager* bridge = nullptr;
    VornBase::CanvasManager* menu = nullptr;
    VornBase::ChestsManager* chests = nullptr;
    VornBase::DailyRewardsManager* daily = nullptr;
    VornBase::PageSwiper* swiper = nullptr;
    VornBase::LoadLootInfo* loot = nullptr;
};

}  // namespace menutest
