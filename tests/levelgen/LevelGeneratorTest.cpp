// The generator as the test scene runs it: levels made before the first frame, the next-level
// request (button or G key) past the end of the list, manual re-rolls, saved levels and the
// counter text, and a run that outlives reloads of the test scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"
#include "game/levelgen/LevelGenerator.h"

using namespace VornBase;
using engine::GameObject;

namespace {

// Drives one level generator through whole engine frames and checks its lists, its index and the
// scene load it asks for. SetUp fills the item pools and the generator's fields before a frame has
// run, so a test can still change them; its first Step then runs the generator's Start. Later
// requests work on the same generator object, which carries its levels and index across scene
// loads. Error messages gather in a list, so a refusal can be told from silence.
class LevelGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEchoToStderr(false);
        token = engine::Log::AddListener([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error) errors.push_back(m);
        });
        // The builder counts its calls and creates nothing, so whatever remains after a load has
        // survived it.
        eng.RegisterScene(LevelGenerator::TEST_SCENE_NAME, [this](engine::Scene&) { ++testSceneBuilds; });
        // Templates are kept across scene loads, as the game's are.
        for (int i = 0; i < 8; ++i) {
            // Indices 0 to 5 become objective items, 6 and 7 fillers. The name prefix lets a test
            // recognise the pool later.
            GameObject* item = GameObject::Create(i < 6 ? "objective" + std::to_string(i) : "filler" + std::to_string(i));
            engine::DontDestroyOnLoad(item);
            (i < 6 ? objectiveItems : fillerItems).push_back(item);
        }
        engine::BuildScope scope;
        gen = GameObject::Create("LevelGenerator")->AddComponent<LevelGenerator>();
        gen->numOfLevels = 2;
        gen->itemsForObjectives = objectiveItems;
        // The wider pool holds the six objective items and the two fillers, eight in all.
        gen->itemsInGame = objectiveItems;
        gen->itemsInGame.insert(gen->itemsInGame.end(), fillerItems.begin(), fillerItems.end());
    }
    void TearDown() override {
        engine::Log::RemoveListener(token);
        engine::Log::SetEchoToStderr(true);
    }

    bool InPool(GameObject* item, const std::vector<GameObject*>& pool) {
        for (auto* p : pool)
            if (p == item) return true;
        return false;
    }

    // A hand-made level: one objective to keep, one marked for a new item, one group to draw.
    Level HandMade() {
        Level level;
        level.secondsLevel = 150;
        level.secondsFor3Stars = 100;
        level.seconsFor2Stars = 60;
        level.levelObjectives = {{objectiveItems[0], 2, false}, {objectiveItems[1], 3, true}};
        // Quantity 0 marks a group still to be drawn; the manual test expects 3 to 5 in its place.
        level.levelItemGroups = {{fillerItems[0], 0, false}};
        return level;
    }

    engine::Engine eng;
    int token = 0;
    std::vector<std::string> errors;
    int testSceneBuilds = 0;
    std::vector<GameObject*> objectiveItems, fillerItems;
    LevelGenerator* gen = nullptr;
};

TEST_F(LevelGeneratorTest, StartMakesTheLevelsAndKeepsThemAmongTheRunsLevels) {
    gen->finalLevels.push_back(Level{});  // from earlier in the run: kept
    eng.Step();
    ASSERT_EQ(gen->levelsGenerated.size(), 2u);
    // One level from before plus the two made by Start.
    EXPECT_EQ(gen->finalLevels.size(), 3u);
    for (const auto& level : gen->levelsGenerated) {
        for (const auto& o : level.levelObjectives) EXPECT_TRUE(InPool(o.levelItem, objectiveItems));
        for (const auto& g : level.levelItemGroups) EXPECT_TRUE(InPool(g.levelItem, gen->itemsInGame));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(LevelGeneratorTest, NextLevelPastTheEndGeneratesMoreAndPlaysIt) {
    eng.Step();
    // Two levels exist at index 0. The first request moves to 1, the second needs index 2 and
    // makes a third level, the third makes a fourth. No frame runs in between, so the requests add
    // up before the scene loads.
    for (int i = 0; i < 3; ++i) gen->NextTestLevel();
    EXPECT_EQ(gen->actualLevelTest, 3);
    EXPECT_EQ(gen->levelsGenerated.size(), 4u);
    EXPECT_EQ(gen->finalLevels.size(), 4u);
    EXPECT_EQ(engine::SceneManager::PendingSceneName(), LevelGenerator::TEST_SCENE_NAME);
}

TEST_F(LevelGeneratorTest, TheGKeyAsksForTheNextLevelAndTheRunSurvivesTheReload) {
    eng.Step();
    eng.input().QueueKey(engine::KeyCode::G, true);
    eng.Step();
    // The release is queued now and read in the next frame, so the key is not left held.
    eng.input().QueueKey(engine::KeyCode::G, false);
    EXPECT_EQ(gen->actualLevelTest, 1);
    eng.Step();  // the test scene is loaded again
    EXPECT_EQ(testSceneBuilds, 1);
    ASSERT_EQ(LevelGenerator::Instance(), gen);
    EXPECT_EQ(gen->levelsGenerated.size(), 2u);  // Start does not run again
    // A second request caused by the reload would show here as 2.
    EXPECT_EQ(gen->actualLevelTest, 1);
    EXPECT_EQ(gen->levelsGenerated[1].levelObjectives[0].levelItem->name.rfind("objective", 0), 0u);
}

TEST_F(LevelGeneratorTest, PoolsTooSmallAreRefusedAndNothingIsPlayed) {
    // Five objective items remain, one short of what the generator accepts.
    gen->itemsForObjectives.pop_back();
    eng.Step();
    EXPECT_TRUE(gen->levelsGenerated.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("itemsForObjectives holds 5 distinct items"), std::string::npos) << errors[0];
    // With no level to play, a request must leave both the index and the scene alone.
    gen->NextTestLevel();
    EXPECT_EQ(gen->actualLevelTest, 0);
    EXPECT_FALSE(engine::SceneManager::IsLoadPending());
}

TEST_F(LevelGeneratorTest, ManualModeReRollsTheHandMadeLevelIntoTheFirstSlot) {
    gen->manual = true;
    gen->newLevelManual = HandMade();
    eng.Step();
    // Manual mode fills a single slot and ignores numOfLevels, which is 2.
    ASSERT_EQ(gen->levelsGenerated.size(), 1u);
    const Level& played = gen->levelsGenerated[0];
    EXPECT_EQ(played.levelObjectives[0].levelItem, objectiveItems[0]);
    EXPECT_TRUE(InPool(played.levelObjectives[1].levelItem, gen->itemsInGame));
    // The mark is cleared once its item is drawn, so a later roll keeps that item unless
    // newItemsObjective is set.
    EXPECT_FALSE(gen->newLevelManual.levelObjectives[1].change);
    int quantity = played.levelItemGroups[0].levelItemQty;
    EXPECT_TRUE(quantity >= 3 && quantity < 6) << quantity;

    // With the flag, the next request draws every objective again; the index stays at the slot.
    gen->newItemsObjective = true;
    // With only fillers in the pool, objective 0 can no longer be the item it kept before, which
    // proves it was drawn again.
    gen->itemsInGame = fillerItems;
    gen->NextTestLevel();
    EXPECT_EQ(gen->actualLevelTest, 0);
    EXPECT_TRUE(InPool(gen->levelsGenerated[0].levelObjectives[0].levelItem, fillerItems));
    // The group got its quantity in the first roll, and a filled quantity is left as it is.
    EXPECT_EQ(gen->levelsGenerated[0].levelItemGroups[0].levelItemQty, quantity);
    EXPECT_TRUE(engine::SceneManager::IsLoadPending());
    // Manual levels join the run's levels through SaveLevels, not by being rolled.
    EXPECT_TRUE(gen->finalLevels.empty());
}

TEST_F(LevelGeneratorTest, SavingTwiceKeepsTwoCopiesAndTheCounterShowsThem) {
    gen->manual = true;
    gen->newLevelManual = HandMade();
    engine::BuildScope scope;
    auto* text = engine::CreateUIObject("LevelText", nullptr)->AddComponent<engine::Text>();
    gen->levelText = text;
    eng.Step();
    gen->SaveLevels();
    gen->SaveLevels();
    ASSERT_EQ(gen->finalLevels.size(), 2u);
    EXPECT_EQ(text->text, "2");
    GameObject* saved = gen->finalLevels[1].levelObjectives[1].levelItem;
    EXPECT_EQ(saved, gen->newLevelManual.levelObjectives[1].levelItem);

    // A kept level is not rewritten by the re-rolls that follow.
    gen->newItemsObjective = true;
    // A pool of one item fixes what the re-roll draws into the manual level, while the saved copy
    // must keep its own item.
    gen->itemsInGame = {fillerItems[1]};
    gen->GenerateManualLevel();
    EXPECT_EQ(gen->finalLevels[1].levelObjectives[1].levelItem, saved);
    gen->SetLevelText();
    EXPECT_EQ(text->text, "2");
}

TEST_F(LevelGeneratorTest, TheCounterWithoutATextIsSkipped) {
    eng.Step();
    gen->SetLevelText();
    gen->SaveLevels();
    // Two levels from Start plus the saved one; the missing text does not stop the save.
    EXPECT_EQ(gen->finalLevels.size(), 3u);
}

}  // namespace
