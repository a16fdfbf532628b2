#pragma once
// The level scene as the game builds it, for test suites that play it: a private data folder, a
// fresh engine with a stand-in main menu, the log caught, and helpers to tap items through the
// camera and to step time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/GameLevelScene.h"
#include "game/scenes/LevelContent.h"

namespace scenetest {

inline engine::GameObject* T(const std::string& name) {
    engine::GameObject* t = VornBase::LevelContent::Template(name);
    EXPECT_NE(t, nullptr) << "no item template " << name;
    return t;
}
inline int IdOf(const std::string& name) { return T(name)->GetComponent<VornBase::ItemId>()->id; }

// A normal level: objectives and item groups as (name, triples).
inline VornBase::Level Normal(std::vector<std::pair<std::string, int>> objectives,
                              std::vector<std::pair<std::string, int>> groups, int seconds = 120, int three = 80,
                              int two = 40) {
    VornBase::Level L;
    L.levelNum = "test";
    L.secondsLevel = seconds;
    L.secondsFor3Stars = three;
    L.seconsFor2Stars = two;
    for (auto& [n, q] : objectives) L.levelObjectives.push_back({T(n), q, false});
    for (auto& [n, q] : groups) L.levelItemGroups.push_back({T(n), q, false});
    return L;
}

class LevelSceneTest : public ::testing::Test {
protected:
    // `folderPrefix` names the suite's scratch folders; `seed` fixes its random draws.
    LevelSceneTest(std::string folderPrefix, uint32_t seed) : folderPrefix_(std::move(folderPrefix)), seed_(seed) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = folderPrefix_ + "-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                           info->name();
        // Parameterised tests have a '/' in their names.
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
        engine::Random::InitState(seed_);
        ASSERT_EQ(VornBase::LevelContent::Load(), "");
        eng = std::make_unique<engine::Engine>();
        engine::SceneManager::RegisterScene("1-MainScene", [](engine::Scene&) {});
    }
    void TearDown() override {
        eng.reset();
        engine::Screen::Set(1080, 1920);
        engine::Log::RemoveListener(logToken);
        engine::Log::SetEchoToStderr(true);
        engine::PlayerPrefs::DeleteAll();
        engine::Paths::ResetOverrides();
        std::filesystem::remove_all(dir);
    }

    // The save manager that survives scene loads, as the loading scene leaves it; call inside a
    // build scope, before the level scene is built.
    VornBase::LocalSaveManager* AddSaveManager() {
        auto* go = engine::GameObject::Create("LocalSaveManager");
        engine::DontDestroyOnLoad(go);
        save = go->AddComponent<VornBase::LocalSaveManager>();
        return save;
    }

    // Builds the level scene; `levelList` replaces the authored levels when given. Call inside a
    // build scope.
    void BuildLevelScene(const std::vector<VornBase::Level>* levelList) {
        VornBase::GameLevelSceneOptions options;
        options.levels = levelList;
        refs = VornBase::GameLevelScene::Build(options);
        gm = refs.gameManager;
    }

    // Steps whole frames until `seconds` of game time have passed.
    void Wait(double seconds) { eng->StepSeconds(seconds); }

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

    std::vector<int> Bar() const { return gm->BarIds(); }

    std::filesystem::path dir;
    std::vector<std::string> logs;
    int logToken = 0;
    std::unique_ptr<engine::Engine> eng;
    std::vector<VornBase::Level> levels;
    VornBase::GameLevelRefs refs;
    VornBase::GameManager* gm = nullptr;
    VornBase::LocalSaveManager* save = nullptr;

private:
    std::string folderPrefix_;
    uint32_t seed_;
};

}  // namespace scenetest
