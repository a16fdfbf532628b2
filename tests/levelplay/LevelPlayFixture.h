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
#include "tests/common/LevelSceneFixture.h"

namespace leveltest {

using scenetest::IdOf;
using scenetest::Normal;
using scenetest::T;
using VornBase::GameManager;
using VornBase::Level;
using VornBase::LevelGroupTarget;

class LevelPlayTest : public scenetest::LevelSceneTest {
protected:
    LevelPlayTest() : LevelSceneTest("trinket-level", 1234) {}

    // A player record as the loading scene leaves it; GameManager then plays actualLevel - 1.
    VornBase::LocalSaveManager* Record(int actualLevel) {
        engine::BuildScope scope;
        AddSaveManager()->dadesLocals.actualLevel = actualLevel;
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
            BuildLevelScene(&levels);
        }
        eng->Step();
    }

    // Lets every item be tapped (its shape comes on 0.5 s after it was made) and the pile settle.
    void Settle(double seconds = 1.5) { Wait(seconds); }

    void Pick(const std::string& name, int skip = 0) { Tap(InPlay(name, skip)); }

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
};

}  // namespace leveltest
