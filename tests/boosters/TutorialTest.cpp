// The in-level tutorial overlays on the authored levels: which level shows which, the first
// level's two pages, and each booster tried for free.
#include <algorithm>
#include <cmath>

#include "BoosterFixture.h"

using namespace boostertest;

namespace {

// Pairs a zero-based level index with the overlay expected there, so index 8 goes with
// TutorialLevel9.
struct OverlayCase {
    int levelIndex;
    const char* overlay;  // "" for none
};

class TutorialOverlay : public BoosterTest, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(TutorialOverlay, ShowsByLevelIndexAndHoldsTheLevel) {
    const OverlayCase& c = GetParam();
    Record(c.levelIndex);
    Build(nullptr, c.levelIndex);
    const bool shown = *c.overlay != '\0';
    for (const char* name : {"TutorialLevel1", "TutorialLevel2", "TutorialLevel3", "TutorialLevel6", "TutorialLevel9"}) {
        engine::GameObject* go = engine::GameObject::Find(name);
        // Checks both ways: the expected overlay must exist and the other names must not.
        EXPECT_EQ(go != nullptr, std::string(name) == c.overlay) << name;
    }
    // A record below level 1 plays level 1, tutorial and all.
    EXPECT_EQ(tutorials->levelNo, std::max(c.levelIndex, 0));
    EXPECT_EQ(tutorials->tutorialActive, shown);

    // While an overlay is up the countdown stands and taps on items do nothing.
    const float before = TimeLeft();
    // Counted before the tap because the bar may not start empty: index 2 begins with three items
    // and must stay at three, while a level without an overlay gains one.
    const size_t bar = Bar().size();
    Wait(2);
    Tap(gm->itemsInCurrentLevel.back().raw());
    // Exact float comparison is meant here: a countdown that stands still returns the very same
    // value, and without an overlay two seconds must have changed it.
    EXPECT_EQ(TimeLeft() == before, shown);
    EXPECT_EQ(Bar().size(), shown ? bar : bar + 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, TutorialOverlay,
                         ::testing::Values(OverlayCase{-1, "TutorialLevel1"}, OverlayCase{0, "TutorialLevel1"},
                                           OverlayCase{1, "TutorialLevel2"}, OverlayCase{2, "TutorialLevel3"},
                                           OverlayCase{3, ""}, OverlayCase{4, ""}, OverlayCase{5, "TutorialLevel6"},
                                           OverlayCase{7, ""}, OverlayCase{8, "TutorialLevel9"},
                                           OverlayCase{9, ""}),
                         [](const auto& info) {
                             int i = info.param.levelIndex;
                             // A minus sign is not allowed in a gtest parameter name, so index -1
                             // gets a word instead of "Index-1".
                             return i < 0 ? std::string("BeforeTheFirst") : "Index" + std::to_string(i);
                         });

TEST_F(BoosterTest, FirstLevelTurnsTwoPagesEachWithADelayedButton) {
    Record(0);
    Build(nullptr, 0);
    engine::GameObject* overlay = tutorials->tut_level1.get();
    ASSERT_TRUE(overlay && overlay->activeSelf());
    // The pages are found by position, as children 1 and 2 of the overlay; reordering its children
    // breaks this test.
    engine::GameObject* page1 = overlay->transform()->GetChild(1)->gameObject();
    engine::GameObject* page2 = overlay->transform()->GetChild(2)->gameObject();
    engine::GameObject* button = tutorials->buttonTut1.get();
    EXPECT_TRUE(page1->activeSelf());
    EXPECT_FALSE(page2->activeSelf());

    // 0.95 s and then 0.1 s more bracket the one-second delay: the button must be hidden at 0.95
    // and showing at 1.05.
    Wait(0.95);
    EXPECT_FALSE(button->activeSelf()) << "the first second of the first page";
    Wait(0.1);
    ASSERT_TRUE(button->activeSelf());
    ASSERT_TRUE(Press("TutButton1"));
    EXPECT_FALSE(page1->activeSelf());
    EXPECT_TRUE(page2->activeSelf());
    // Turning the page hides the button again and starts its delay anew, which the next two waits
    // bracket in the same way.
    EXPECT_FALSE(button->activeSelf());
    EXPECT_TRUE(tutorials->tutorialActive);

    Wait(0.95);
    EXPECT_FALSE(button->activeSelf()) << "the first second of the second page";
    Wait(0.1);
    const float before = TimeLeft();
    ASSERT_TRUE(Press("TutButton1"));
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(tutorials->tutorialActive);
    Wait(1);
    // The tolerance allows for Wait stepping whole frames, which need not add up to exactly one
    // second.
    EXPECT_NEAR(TimeLeft(), before - 1, 0.05) << "the countdown starts";
}

// Each booster overlay's button uses its booster for free on the authored level, hands the level
// over and shows the booster's usable look.
struct BoosterTutorialCase {
    const char* name;
    int levelIndex;
    const char* button;
    const char* overlay;
    const char* boosterButton;
};

class BoosterTutorial : public BoosterTest, public ::testing::WithParamInterface<BoosterTutorialCase> {};

TEST_P(BoosterTutorial, TriesTheBoosterForFreeOnTheAuthoredLevel) {
    const BoosterTutorialCase& c = GetParam();
    Record(c.levelIndex);
    Build(nullptr, c.levelIndex);
    Wait(1.5);  // the pile settles under the overlay
    // Child 1 of the booster's button is its usable look, inactive until the tutorial has been
    // played.
    engine::GameObject* usable = engine::GameObject::Find(c.boosterButton)->transform()->GetChild(1)->gameObject();
    EXPECT_FALSE(usable->activeSelf()) << "the booster comes in with its tutorial";
    // The booster's own button is closed until then.
    const std::string stocks = Stocks();
    // The click itself is accepted, yet the stock must not move while the overlay is up.
    ASSERT_TRUE(engine::GameObject::Find(c.boosterButton)->GetComponent<engine::Button>()->Click());
    ASSERT_EQ(Stocks(), stocks);

    // The state just before the free use; the branch for each booster below compares against the
    // part it changes.
    const std::vector<int> bar = Bar();
    const size_t inPlay = gm->itemsInCurrentLevel.size();
    const float timeLeft = TimeLeft();
    std::vector<float> fall;
    // Vertical speeds in list order, so entry i can be matched with item i after the shuffle.
    for (auto& item : gm->itemsInCurrentLevel) fall.push_back(item->GetComponent<engine::Rigidbody>()->velocity().y);
    ASSERT_TRUE(Press(c.button));
    EXPECT_EQ(engine::GameObject::Find(c.overlay), nullptr) << "the overlay is gone";
    EXPECT_FALSE(tutorials->tutorialActive);
    EXPECT_TRUE(usable->activeSelf());
    EXPECT_EQ(Stocks(), "3 3 3 3") << "a free use";
    EXPECT_EQ(RecordStocks(), "3 3 3 3");
    EXPECT_EQ(TopPopup(), "");

    const std::string which = c.name;
    if (which == "Magnet") {
        // It brings a whole objective triple, which merges.
        ASSERT_EQ(Bar().size(), 3u);
        EXPECT_EQ(Bar()[0], Bar()[2]);
        EXPECT_NE(std::find(gm->itemIDObjective.begin(), gm->itemIDObjective.end(), Bar()[0]), gm->itemIDObjective.end());
        Wait(0.6);
        EXPECT_TRUE(Bar().empty());
    } else if (which == "Eraser") {
        // Level set-up put three items into the bar; the eraser sends them back.
        ASSERT_EQ(bar.size(), 3u);
        Wait(0.15);
        EXPECT_TRUE(Bar().empty());
        // The three items return to the list of items in play, so none is lost on the way.
        EXPECT_EQ(gm->itemsInCurrentLevel.size(), inPlay + 3);
    } else if (which == "Clock") {
        EXPECT_TRUE(gm->clockPowerup);
        // With the clock running, five seconds of game time must leave the countdown where it was
        // before the press.
        Wait(5);
        EXPECT_FLOAT_EQ(TimeLeft(), timeLeft);
    } else {
        EXPECT_FALSE(gm->shuffleReady);
        // Every item is pushed upwards by at least 1 / mass.
        for (size_t i = 0; i < fall.size(); ++i) {
            auto* rb = gm->itemsInCurrentLevel[i]->GetComponent<engine::Rigidbody>();
            // An item of mass 2 must gain at least 0.5 upwards, less 0.001 for rounding. The gain
            // is measured against its earlier speed because it may have been moving already.
            EXPECT_GE(rb->velocity().y - fall[i], 1.0f / rb->mass - 1e-3f);
        }
    }
    // The booster's own button now works from the stock.
    Wait(3.5);
    // Ends a clock that may still be running, so the second use does not depend on how long the
    // first one lasts.
    gm->clockPowerupTimeRemaining = 0;
    gm->clockPowerup = false;
    // The free use emptied the bar, and the eraser needs something in it to send back. The item's
    // handler is called directly, without a tap through the camera.
    if (which == "Eraser") gm->itemsInCurrentLevel[0]->GetComponent<VornBase::ItemCollect>()->OnMouseUpAsButton();
    ASSERT_TRUE(Press(c.boosterButton));
    // Any change from four threes will do here; the check does not say which stock went down.
    EXPECT_NE(Stocks(), "3 3 3 3");
}

INSTANTIATE_TEST_SUITE_P(
    Boosters, BoosterTutorial,
    ::testing::Values(BoosterTutorialCase{"Magnet", 1, "MagnetTutButton", "TutorialLevel2", "PencilButton"},
                      BoosterTutorialCase{"Eraser", 2, "EraserTutButton", "TutorialLevel3", "EraserButton"},
                      BoosterTutorialCase{"Clock", 5, "ClockTutButton", "TutorialLevel6", "ClockButton"},
                      BoosterTutorialCase{"Shuffle", 8, "ShuffleTutButton", "TutorialLevel9", "ReverseButton"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoosterTest, ThirdLevelStartsWithThreeItemsThatAreNoObjective) {
    // The starting items are drawn at random, so several seeds are tried, each on its own engine
    // and save record.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        eng.reset();
        eng = std::make_unique<engine::Engine>();
        // Seeded after the engine is made and before the level is built, so the draws made during
        // the build follow from this seed.
        engine::Random::InitState(seed);
        save = nullptr;
        Record(2);
        Build(nullptr, 2);
        const std::vector<int> bar = Bar();
        ASSERT_EQ(bar.size(), 3u);
        for (int id : bar)
            EXPECT_EQ(std::find(gm->itemIDObjective.begin(), gm->itemIDObjective.end(), id), gm->itemIDObjective.end());
        // Never two equal ids placed in a row, so never a triple that would merge away at once.
        EXPECT_LT(std::count(bar.begin(), bar.end(), bar[1]), 3);
        // Items in the bar must be marked as such, be kinematic so that physics forces do not move
        // them, and no longer be listed as in play.
        for (auto& item : gm->tileBar) {
            EXPECT_TRUE(item->GetComponent<VornBase::ItemId>()->isInTileBar);
            EXPECT_TRUE(item->GetComponent<engine::Rigidbody>()->isKinematic);
            EXPECT_EQ(std::find(gm->itemsInCurrentLevel.begin(), gm->itemsInCurrentLevel.end(), item),
                      gm->itemsInCurrentLevel.end());
        }
    }
}

TEST_F(BoosterTest, EraserTutorialSetUpPlacesWhatItCanWithTooFewSuitableItems) {
    // One filler id only: after it, nothing may follow.
    Level level = Normal({{"apple", 1}}, {{"marble", 1}});
    // Index 2 brings the eraser tutorial's set-up to this made-up level.
    Build(level, 2);
    EXPECT_EQ(Bar(), Ids({"marble"}));
    EXPECT_TRUE(Logged("FirstEraserItemInBar: only 1 suitable items to place"));
}

TEST_F(BoosterTest, ReplayingTheMagnetLevelShowsItsOverlayAgain) {
    Record(1);
    Build(nullptr, 1);
    ASSERT_TRUE(Press("MagnetTutButton"));
    ASSERT_FALSE(tutorials->tutorialActive);
    // The flag was just seen to be false, so finding it true after the restart shows that the
    // tutorial was started again and not left over.
    refs.flow.menuManager->RestartGame();
    Wait(0.3);
    ASSERT_NE(refs.gameManager, nullptr);
    EXPECT_TRUE(tutorials->tutorialActive);
    EXPECT_NE(engine::GameObject::Find("TutorialLevel2"), nullptr);
}

}  // namespace
