// The designers' test scene end to end: it plays the generator's levels one after another, its
// next button and the G key step on (past the end of the list too), and the level text counts
// the run's levels.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/scenes/AllScenes.h"
#include "game/scenes/LevelContent.h"
#include "game/scenes/TestLevelScene.h"

using namespace VornBase;

namespace {

class TestLevelSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEchoToStderr(false);
        RegisterScenes();
        eng.LoadSceneNow(TestLevelScene::NAME);
        eng.Step();
        gen = engine::FindObjectOfType<LevelGenerator>();
        ASSERT_TRUE(gen);
    }
    void TearDown() override { engine::Log::SetEchoToStderr(true); }

    // The level the scene plays is the generator's entry, item for item.
    void ExpectPlaying(std::size_t index) {
        ASSERT_TRUE(GameManager::instance);
        GameManager& gm = *GameManager::instance;
        ASSERT_LT(index, gen->levelsGenerated.size());
        const Level& level = gen->levelsGenerated[index];
        EXPECT_EQ(GameManager::levelNo, int(index));
        EXPECT_EQ(&gm.CurrentLevel(), &level);
        ASSERT_EQ(gm.itemIDObjective.size(), level.levelObjectives.size());
        for (std::size_t k = 0; k < level.levelObjectives.size(); ++k) {
            EXPECT_EQ(gm.itemIDObjective[k], level.levelObjectives[k].levelItem->GetComponent<ItemId>()->id);
            EXPECT_EQ(gm.itemNumObjective[k], 3 * level.levelObjectives[k].levelItemQty);
        }
        // Index 2 starts with the eraser tutorial's items in the bar.
        EXPECT_GE(gm.itemsInCurrentLevel.size() + gm.tileBar.size(), std::size_t(LevelGenerator::ItemTotal(level)));
    }

    void PressNext() {
        auto* next = engine::GameObject::Find("NextButton");
        ASSERT_TRUE(next);
        ASSERT_TRUE(next->GetComponent<engine::Button>()->Click());
        eng.Step();  // the test scene is loaded again
        eng.Step();
    }

    engine::Engine eng;
    LevelGenerator* gen = nullptr;
};

TEST_F(TestLevelSceneTest, PlaysTheGeneratedLevelsOneAfterAnother) {
    ASSERT_EQ(gen->levelsGenerated.size(), std::size_t(TestLevelScene::LEVELS_AT_START));
    for (const auto& level : gen->levelsGenerated)
        for (const auto& o : level.levelObjectives) ASSERT_EQ(o.levelItem->tag, "Items");
    ExpectPlaying(0);
    EXPECT_EQ(GameLevelScene::Last().flow.levelText->text, std::to_string(TestLevelScene::LEVELS_AT_START));

    PressNext();
    ExpectPlaying(1);
    eng.input().QueueKey(engine::KeyCode::G, true);
    eng.Step();
    eng.input().QueueKey(engine::KeyCode::G, false);
    eng.Step();
    eng.Step();
    ExpectPlaying(2);
    EXPECT_EQ(engine::FindObjectOfType<LevelGenerator>(), gen);
    EXPECT_EQ(gen->levelsGenerated.size(), std::size_t(TestLevelScene::LEVELS_AT_START));
}

TEST_F(TestLevelSceneTest, PastTheEndOfTheListANewLevelIsMadeAndPlayed) {
    gen->actualLevelTest = TestLevelScene::LEVELS_AT_START - 1;
    PressNext();
    ASSERT_EQ(gen->levelsGenerated.size(), std::size_t(TestLevelScene::LEVELS_AT_START + 1));
    ExpectPlaying(std::size_t(TestLevelScene::LEVELS_AT_START));
    EXPECT_EQ(GameLevelScene::Last().flow.levelText->text, std::to_string(TestLevelScene::LEVELS_AT_START + 1));
}

}  // namespace
