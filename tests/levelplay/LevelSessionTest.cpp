// The level's shared values live with the engine: they survive scene loads and start clean with
// every new engine, so nothing of one run leaks into the next.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/LevelSession.h"

using VornBase::GameManager;
using VornBase::MenuManager;

TEST(LevelSession, KeepsItsValuesAcrossSceneLoadsAndStartsCleanWithANewEngine) {
    {
        engine::Engine eng;
        engine::SceneManager::RegisterScene("session-a", [](engine::Scene&) {});
        engine::SceneManager::RegisterScene("session-b", [](engine::Scene&) {});
        eng.LoadScene("session-a");
        eng.Step();
        EXPECT_EQ(int(GameManager::levelNo), 0);
        GameManager::levelNo = 7;
        MenuManager::gameIsPause = true;
        eng.LoadScene("session-b");
        eng.Step();
        EXPECT_EQ(int(GameManager::levelNo), 7);
        EXPECT_TRUE(MenuManager::gameIsPause);
    }
    // Between engines there is nothing to keep: writes are dropped and reads give the defaults.
    GameManager::levelNo = 3;
    EXPECT_EQ(int(GameManager::levelNo), 0);
    EXPECT_FALSE(GameManager::instance);

    engine::Engine next;
    EXPECT_EQ(int(GameManager::levelNo), 0);
    EXPECT_FALSE(MenuManager::gameIsPause);
    EXPECT_EQ(VornBase::LevelSession::Find(), nullptr) << "reading makes no session";
}
