#pragma once
// The level's flow layer on its own: the run's managers, a record, a level controller that does
// not play (its fields only), the countdown and everything BuildLevelFlow makes.
#include <fstream>
#include <nlohmann/json.hpp>

#include "FlowFixture.h"
#include "engine/core/Scene.h"
#include "engine/services/Analytics.h"
#include "game/levelflow/GameOverTimer.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/Timer.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/HeartsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/LevelFlowBuilder.h"
#include "game/ui/Popup.h"
#include "game/ui/PopupManager.h"
#include "game/ui/SoundManager.h"

namespace flowtest {

class LevelFlowTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        engine::Analytics::Reset();
        engine::SceneManager::RegisterScene("1-MainScene", [](engine::Scene&) {});
        engine::SceneManager::RegisterScene("2-GameLevel", [](engine::Scene&) {});
        engine::BuildScope scope;
        using namespace VornBase;
        save = engine::GameObject::Create("LocalSaveManager")->AddComponent<LocalSaveManager>();
        hearts = engine::GameObject::Create("HeartsManager")->AddComponent<HeartsManager>();
        bridge = engine::GameObject::Create("BridgeManager")->AddComponent<BridgeManager>();
        // They live for the whole run, as the loading scene makes them.
        for (engine::Component* c : std::initializer_list<engine::Component*>{save, hearts, bridge})
            engine::DontDestroyOnLoad(c->gameObject());
        auto* gmObject = engine::GameObject::Create("GameManager");
        gm = gmObject->AddComponent<GameManager>();
        gm->SetEnabled(false);  // its fields only: no level is built or played
        timer = gmObject->AddComponent<Timer>();
        refs = BuildLevelFlow(nullptr, timer);
        menu = refs.menuManager;
        popups = refs.popupManager;
    }
    // The record as a started level sees it, and the provisional life of the play button.
    void StartLevel(int level, int coins) {
        save->InitialiseLocally();
        save->dadesLocals.actualLevel = level;
        save->dadesLocals.goldCoins = coins;
        hearts->LoseLiveTemp();
        eng->Step();  // Start of everything
    }
    VornBase::Popup* PopupOf(const std::string& id) { return popups->GetPopupById(id); }
    bool IsOpen(const std::string& id) {
        for (auto& p : popups->activePopups)
            if (p && popups->IdOf(p.get()) == id) return true;
        return false;
    }
    // Presses a button by its path under the popups, as a finger would.
    bool Press(const std::string& path) {
        auto* t = popups->transform()->Find(path);
        if (!t) {
            ADD_FAILURE() << "no button " << path;
            return false;
        }
        auto* b = t->gameObject()->GetComponent<engine::Button>();
        return b && b->Click();
    }
    // Analytics events as short lines: "Fail normal losedPlaying", "Sink Coin 100 FullBarCoins InGame".
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        std::ifstream in(engine::Analytics::FilePath());
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded()) continue;
            if (j["event"] == "progression") {
                std::string s = j["status"].get<std::string>() + " " + j["progression1"].get<std::string>();
                if (j.contains("progression2")) s += " " + j["progression2"].get<std::string>();
                if (j.contains("score")) s += " " + std::to_string(j["score"].get<int>());
                out.push_back(s);
            } else {
                out.push_back(j["flow"].get<std::string>() + " " + j["currency"].get<std::string>() + " " +
                              std::to_string(int(j["amount"].get<float>())) + " " + j["itemType"].get<std::string>() +
                              " " + j["itemId"].get<std::string>());
            }
        }
        return out;
    }
    // A loss as level play reports it: the flag at once, the popup 0.2 s later.
    void Lose(bool fullBar) {
        gm->gameOver = true;
        timer->timerIsRunning = false;
        eng->StepSeconds(0.2);
        menu->GameOverScreen(fullBar);
    }

    VornBase::LocalSaveManager* save = nullptr;
    VornBase::HeartsManager* hearts = nullptr;
    VornBase::BridgeManager* bridge = nullptr;
    VornBase::GameManager* gm = nullptr;
    VornBase::Timer* timer = nullptr;
    VornBase::LevelFlowRefs refs;
    VornBase::MenuManager* menu = nullptr;
    VornBase::PopupManager* popups = nullptr;
};

}  // namespace flowtest
