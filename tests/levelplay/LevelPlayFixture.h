#pragma once
// The level scene as the game builds it, for one level record and one screen: a private data
// folder, a fresh engine, helpers to tap items through the camera and to step time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"
#include "game/boosters/TutorialsMngGameplay.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/levelplay/Timer.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/GameLevelScene.h"
#include "game/scenes/LevelContent.h"

namespace leveltest {

using VornBase::GameManager;
using VornBase::Level;
using VornBase::LevelGroupTarget;

inline engine::GameObject* T(const std::string& name) {
    engine::GameObject* t = VornBase::LevelContent::Template(name);
    EXPECT_NE(t, nullptr) << "no item template " << name;
    return t;
}
inline int IdOf(const std::string& name) { return T(name)->GetComponent<VornBase::ItemId>()->id; }

// A normal level: objectives and item groups as (name, triples).
inline Level Normal(std::vector<std::pair<std::string, int>> objectives, std::vector<std::pair<std::string, int>> groups,
                    int seconds = 120, int three = 80, int two = 40) {
    Level L;
    L.levelNum = "test";
    L.secondsLevel = seconds;
    L.secondsFor3Stars = three;
    L.seconsFor2Stars = two;
    for (auto& [n, q] : objectives) L.levelObjectives.push_back({T(n), q, false});
    for (auto& [n, q] : groups) L.levelItemGroups.push_back({T(n), q, false});
    return L;
}

class LevelPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("trinket-level-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::Paths::SetPersistentDataPath(dir.string());
        engine::PlayerPrefs::Reload();
        engine::PlayerPrefs::DeleteAll();
        engine::Analytics::Reset();
        engine::Log::SetEchoToStderr(false);
        logToken = engine::Log::AddListener([this](engine::LogLevel, const std::string& m) { logs.push_back(m); });
        engine::Random::InitState(1234);
        ASSERT_EQ(VornBase::LevelContent::Load(), "");
        eng = std::make_unique<engine::Engine>();
        engine::SceneManager::RegisterScene("1-MainScene", [](engine::Scene&) {});
        VornBase::MenuManager::gameIsPause = false;
    }
    void TearDown() override {
        eng.reset();
        VornBase::MenuManager::gameIsPause = false;
        engine::Screen::Set(1080, 1920);
        engine::Log::RemoveListener(logToken);
        engine::Log::SetEchoToStderr(true);
        engine::PlayerPrefs::DeleteAll();
        engine::Paths::ResetOverrides();
        std::filesystem::remove_all(dir);
    }

    // A player record as the loading scene leaves it; GameManager then plays actualLevel - 1.
    VornBase::LocalSaveManager* Record(int actualLevel) {
        engine::BuildScope scope;
        auto* go = engine::GameObject::Create("LocalSaveManager");
        engine::DontDestroyOnLoad(go);
        save = go->AddComponent<VornBase::LocalSaveManager>();
        save->dadesLocals.actualLevel = actualLevel;
        return save;
    }

    // Builds the level scene for this level and runs its first frame (set-up before it).
    void Build(const Level& level, int width = 1080, int height = 1920, int levelNo = 3) {
        // With a record the controller plays index actualLevel - 1: the level stands there.
        if (save) levelNo = save->dadesLocals.actualLevel - 1;
        levels.assign(size_t(std::max(levelNo, 0)) + 1, level);
        engine::Screen::Set(width, height);
        GameManager::levelNo = levelNo;
        {
            engine::BuildScope scope;
            VornBase::GameLevelSceneOptions options;
            options.levels = &levels;
            refs = VornBase::GameLevelScene::Build(options);
        }
        gm = refs.gameManager;
        eng->Step();
    }

    // Steps whole frames until `seconds` of game time have passed.
    void Wait(double seconds) { eng->StepSeconds(seconds); }
    // Lets every item be tapped (its shape comes on 0.5 s after it was made) and the pile settle.
    void Settle(double seconds = 1.5) { Wait(seconds); }

    engine::GameObject* InPlay(int id, int skip = 0) {
        for (auto& r : gm->itemsInCurrentLevel)
            if (r && r->GetComponent<VornBase::ItemId>()->id == id && skip-- == 0) return r.raw();
        return nullptr;
    }
    engine::GameObject* InPlay(const std::string& name, int skip = 0) { return InPlay(IdOf(name), skip); }

    // A finger on the item: lifted clear of the pile, then tapped through the camera. The tap is
    // handled at the start of the next frame.
    void Tap(engine::GameObject* item) {
        ASSERT_NE(item, nullptr);
        engine::Vector3 p = item->transform()->position();
        p.y = 1.5f;
        item->transform()->SetPosition(p);
        if (auto* rb = item->GetComponent<engine::Rigidbody>()) rb->SetVelocity({0, 0, 0});
        TapAt(p);
    }
    void TapAt(engine::Vector3 world) {
        engine::Vector3 s = refs.camera->WorldToScreenPoint(world);
        engine::Input::Tap({s.x, s.y});
        eng->Step();
    }
    void Pick(const std::string& name, int skip = 0) { Tap(InPlay(name, skip)); }

    std::vector<int> Bar() const { return gm->BarIds(); }
    // Puts an item straight into the bar, as the boosters do (no tap, no hop while a merge starts).
    void IntoBar(engine::GameObject* item) {
        ASSERT_NE(item, nullptr);
        gm->tileBar.emplace_back(item);
        gm->RemoveFromPlayArea(item);
        item->GetComponent<VornBase::ItemId>()->isInTileBar = true;
        item->GetComponent<engine::Rigidbody>()->isKinematic = true;
        for (auto* c : item->GetComponents<engine::Collider>()) c->SetEnabled(false);
        gm->CheckForObjectives(item);
    }
    // Analytics lines written so far.
    std::vector<std::string> AnalyticsLines() const {
        std::vector<std::string> out;
        std::ifstream in(engine::Analytics::FilePath());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    bool HasEvent(const std::string& status, const std::string& p1, const std::string& p2) const {
        for (const auto& line : AnalyticsLines())
            if (line.find("\"status\":\"" + status + "\"") != std::string::npos &&
                line.find("\"progression1\":\"" + p1 + "\"") != std::string::npos &&
                line.find("\"progression2\":\"" + p2 + "\"") != std::string::npos)
                return true;
        return false;
    }
    bool Logged(const std::string& m) const { return std::find(logs.begin(), logs.end(), m) != logs.end(); }

    std::filesystem::path dir;
    std::vector<std::string> logs;
    int logToken = 0;
    std::unique_ptr<engine::Engine> eng;
    std::vector<Level> levels;
    VornBase::GameLevelRefs refs;
    GameManager* gm = nullptr;
    VornBase::LocalSaveManager* save = nullptr;
};

}  // namespace leveltest
