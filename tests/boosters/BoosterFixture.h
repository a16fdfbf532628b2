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

namespace boostertest {

using VornBase::GameManager;
using VornBase::Level;

inline engine::GameObject* T(const std::string& name) {
    engine::GameObject* t = VornBase::LevelContent::Template(name);
    EXPECT_NE(t, nullptr) << "no item template " << name;
    return t;
}
inline int IdOf(const std::string& name) { return T(name)->GetComponent<VornBase::ItemId>()->id; }

// A normal level: objectives and item groups as (name, triples).
inline Level Normal(std::vector<std::pair<std::string, int>> objectives, std::vector<std::pair<std::string, int>> groups,
                    int seconds = 120) {
    Level L;
    L.levelNum = "test";
    L.secondsLevel = seconds;
    L.secondsFor3Stars = 80;
    L.seconsFor2Stars = 40;
    for (auto& [n, q] : objectives) L.levelObjectives.push_back({T(n), q, false});
    for (auto& [n, q] : groups) L.levelItemGroups.push_back({T(n), q, false});
    return L;
}

class BoosterTest : public ::testing::Test {
protected:
    // Past every tutorial, with every booster open.
    static constexpr int PLAIN_INDEX = 10;

    void SetUp() override {
        namespace fs = std::filesystem;
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "trinket-boosters-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                           info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::Paths::SetPersistentDataPath(dir.string());
        engine::PlayerPrefs::Reload();
        engine::PlayerPrefs::DeleteAll();
        engine::Analytics::Reset();
        engine::Log::SetEchoToStderr(false);
        logToken = engine::Log::AddListener([this](engine::LogLevel, const std::string& m) { logs.push_back(m); });
        engine::Random::InitState(4321);
        ASSERT_EQ(VornBase::LevelContent::Load(), "");
        eng = std::make_unique<engine::Engine>();
        engine::SceneManager::RegisterScene("1-MainScene", [](engine::Scene&) {});
        engine::SceneManager::RegisterScene(VornBase::GameLevelScene::NAME, [this](engine::Scene&) { BuildScene(); });
        VornBase::MenuManager::gameIsPause = false;
    }
    void TearDown() override {
        eng.reset();
        VornBase::MenuManager::gameIsPause = false;
        engine::Log::RemoveListener(logToken);
        engine::Log::SetEchoToStderr(true);
        engine::PlayerPrefs::DeleteAll();
        engine::Paths::ResetOverrides();
        std::filesystem::remove_all(dir);
    }

    // A new player's record (3 of each booster) on the level after `levelIndex` levels.
    void Record(int levelIndex, int coins = 200) {
        engine::BuildScope scope;
        auto* go = engine::GameObject::Create("LocalSaveManager");
        engine::DontDestroyOnLoad(go);
        save = go->AddComponent<VornBase::LocalSaveManager>();
        save->InitialiseLocally();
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
        VornBase::GameLevelSceneOptions options;
        if (!levels.empty()) options.levels = &levels;
        refs = VornBase::GameLevelScene::Build(options);
        gm = refs.gameManager;
        tutorials = refs.tutorials;
    }

    void Wait(double seconds) { eng->StepSeconds(seconds); }
    // Real time from now on: RunTo(t) steps whole frames until t seconds have passed since Mark().
    void Mark() { mark = engine::Time::unscaledTime; }
    void RunTo(double t) {
        while (engine::Time::unscaledTime - mark < t - 1e-6) eng->Step();
    }

    engine::GameObject* InPlay(int id, int skip = 0) {
        for (auto& r : gm->itemsInCurrentLevel)
            if (r && r->GetComponent<VornBase::ItemId>()->id == id && skip-- == 0) return r.raw();
        return nullptr;
    }
    engine::GameObject* InPlay(const std::string& name, int skip = 0) { return InPlay(IdOf(name), skip); }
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
    // A finger on the item through the camera: lifted clear of the pile first. The tap is handled
    // at the start of the next frame.
    void Tap(engine::GameObject* item) {
        ASSERT_NE(item, nullptr);
        engine::Vector3 p = item->transform()->position();
        p.y = 1.5f;
        item->transform()->SetPosition(p);
        if (auto* rb = item->GetComponent<engine::Rigidbody>()) rb->SetVelocity({0, 0, 0});
        engine::Vector3 s = refs.camera->WorldToScreenPoint(p);
        engine::Input::Tap({s.x, s.y});
        eng->Step();
    }
    std::vector<int> Bar() const { return gm->BarIds(); }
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

    std::filesystem::path dir;
    std::vector<std::string> logs;
    int logToken = 0;
    double mark = 0;
    std::unique_ptr<engine::Engine> eng;
    std::vector<Level> levels;
    VornBase::GameLevelRefs refs;
    GameManager* gm = nullptr;
    VornBase::TutorialsMngGameplay* tutorials = nullptr;
    VornBase::LocalSaveManager* save = nullptr;
};

}  // namespace boostertest
