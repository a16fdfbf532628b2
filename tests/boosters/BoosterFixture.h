#pragma once
// The real level scene for one level at a chosen level index, with a player record: boosters are
// pressed through their buttons and popups, items are picked through their tap handler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"
#include "engine/ui/UI.h"
#include "game/boosters/TutorialsMngGameplay.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemCollect.h"
#include "game/levelplay/ItemId.h"
#include "game/levelplay/Timer.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/GameLevelScene.h"
#include "game/scenes/LevelContent.h"
#include "game/shared/DataToSaveBinary.h"
#include "game/shared/GameMaster.h"
#include "game/ui/PopupManager.h"
#include "tests/common/LevelSceneFixture.h"

namespace boostertest {

using scenetest::IdOf;
using scenetest::Normal;
using scenetest::T;
using VornBase::GameManager;
using VornBase::Level;

class BoosterTest : public scenetest::LevelSceneTest {
protected:
    // Past every tutorial, with every booster open.
    static constexpr int PLAIN_INDEX = 10;

    BoosterTest() : LevelSceneTest("trinket-boosters", 4321) {}

    void SetUp() override {
        LevelSceneTest::SetUp();
        if (HasFatalFailure()) return;
        engine::SceneManager::RegisterScene(VornBase::GameLevelScene::NAME, [this](engine::Scene&) { BuildScene(); });
    }

    // A new player's record (3 of each booster) on the level after `levelIndex` levels.
    void Record(int levelIndex, int coins = 200) {
        engine::BuildScope scope;
        AddSaveManager()->InitialiseLocally();
        save->dadesLocals.actualLevel = levelIndex + 1;
        save->dadesLocals.goldCoins = coins;
    }
    void SetStock(int magnet, int eraser, int clock, int shuffle) {
        save->dadesLocals.boosterIman = magnet;
        save->dadesLocals.boosterBorrador = eraser;
        save->dadesLocals.boosterGel = clock;
        save->dadesLocals.boosterRemoli = shuffle;
        save->SaveGameLocally();
    }

    // Plays `level` at `levelIndex` (the record's level when there is one), or the authored list
    // when `level` is null, and runs the first frame.
    void Build(const Level* level, int levelIndex = PLAIN_INDEX) {
        if (!save) Record(levelIndex);
        levels.clear();
        if (level) levels.assign(size_t(levelIndex) + 1, *level);
        {
            engine::BuildScope scope;
            BuildScene();
        }
        eng->Step();
    }
    void Build(const Level& level, int levelIndex = PLAIN_INDEX) { Build(&level, levelIndex); }
    void BuildScene() {
        BuildLevelScene(levels.empty() ? nullptr : &levels);
        tutorials = refs.tutorials;
    }

    // Real time from now on: RunTo(t) steps whole frames until t seconds have passed since Mark().
    void Mark() { mark = engine::Time::unscaledTime; }
    void RunTo(double t) {
        while (engine::Time::unscaledTime - mark < t - 1e-6) eng->Step();
    }

    int CountInPlay(const std::string& name) const {
        int id = IdOf(name), n = 0;
        for (auto& r : gm->itemsInCurrentLevel)
            if (r && r->GetComponent<VornBase::ItemId>()->id == id) ++n;
        return n;
    }
    // The tap handler of the item, as the engine calls it for a finger lifted over it.
    void Pick(const std::string& name) {
        engine::GameObject* item = InPlay(name);
        ASSERT_NE(item, nullptr) << "no " << name << " in play";
        item->GetComponent<VornBase::ItemCollect>()->OnMouseUpAsButton();
    }
    std::vector<int> Ids(std::initializer_list<const char*> names) const {
        std::vector<int> out;
        for (const char* n : names) out.push_back(IdOf(n));
        return out;
    }

    // Presses a button as a finger would, found by name among the active objects or by a path
    // under the popups ("imanpopup/Panel/BuyButton").
    bool Press(const std::string& nameOrPath) {
        engine::GameObject* go = nullptr;
        if (nameOrPath.find('/') == std::string::npos) {
            go = engine::GameObject::Find(nameOrPath);
        } else if (auto* popups = refs.flow.popupManager) {
            if (auto* t = popups->transform()->Find(nameOrPath)) go = t->gameObject();
        }
        if (!go || !go->activeInHierarchy()) {
            ADD_FAILURE() << "no pressable button " << nameOrPath;
            return false;
        }
        auto* b = go->GetComponent<engine::Button>();
        return b && b->Click();
    }
    std::string TopPopup() const { return refs.flow.popupManager->TopPopupId(); }
    bool Paused() const { return VornBase::MenuManager::gameIsPause; }
    float TimeLeft() const { return refs.timer->timeRemaining; }

    // Stocks of the level, the record and the button counters, as "m e c s".
    std::string Stocks() const {
        auto str = [](int a, int b, int c, int d) {
            return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d);
        };
        return str(gm->boosterImanQty, gm->boosterBorradorQty, gm->boosterGelQty, gm->boosterRemoliQty);
    }
    std::string RecordStocks() const {
        const auto& r = save->dadesLocals;
        return std::to_string(r.boosterIman) + " " + std::to_string(r.boosterBorrador) + " " +
               std::to_string(r.boosterGel) + " " + std::to_string(r.boosterRemoli);
    }
    std::string Counters() const {
        return gm->pencilAmountText->text + " " + gm->eraserAmountText->text + " " + gm->clockAmountText->text + " " +
               gm->shuffleAmountText->text;
    }
    // The record as the save file holds it.
    std::string SavedStocks() const {
        std::ifstream in(VornBase::LocalSaveManager::SaveFilePath(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto read = VornBase::DataToSaveBinary::Read(bytes);
        if (!read) return "no record: " + read.error;
        const auto& r = *read.record;
        return std::to_string(r.boosterIman) + " " + std::to_string(r.boosterBorrador) + " " +
               std::to_string(r.boosterGel) + " " + std::to_string(r.boosterRemoli) + " coins " +
               std::to_string(r.goldCoins);
    }

    // Resource events as "Source Magnet 3 Magnetx3 InGame".
    std::vector<std::string> ResourceEvents() const {
        std::vector<std::string> out;
        std::ifstream in(engine::Analytics::FilePath());
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || j.value("event", "") != "resource") continue;
            out.push_back(j["flow"].get<std::string>() + " " + j["currency"].get<std::string>() + " " +
                          std::to_string(int(j["amount"].get<float>())) + " " + j["itemType"].get<std::string>() +
                          " " + j["itemId"].get<std::string>());
        }
        return out;
    }
    bool Logged(const std::string& part) const {
        return std::any_of(logs.begin(), logs.end(), [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }

    double mark = 0;
    VornBase::TutorialsMngGameplay* tutorials = nullptr;
};

}  // namespace boostertest
