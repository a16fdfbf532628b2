// The rooms tutorial: when it starts, its steps over the real controls, and how it ends.
#include "RoomsFixture.h"

#include "engine/storage/Prefs.h"
#include "game/ui/UiFollower.h"

using namespace engine;
using namespace VornBase;
using roomstest::RoomsTest;

namespace {

// Walks a level 20 player through the rooms tutorial, from its delayed start to its closing step,
// and checks what is on screen after each press. The fixture's tutorials, swiper, rooms, save and
// engine objects hold the state, and because many steps appear on a timer, engine time has to pass
// between presses. One test presses buttons through the UI raycast, so it also proves they can be
// reached; the others call the step methods directly and check just the outcome. The prefs key
// records that the tutorial is done, and the tests pin down when it gets written.
bool Shown(const Ref<GameObject>& go) { return go && go->activeInHierarchy(); }

Button* ButtonOf(const Ref<GameObject>& go) { return go ? go->GetComponent<Button>() : nullptr; }

// Levels 19 and 21 sit on either side of 20 to show that the level must match exactly; the third
// row has the right level but is held back by the key.
TEST_F(RoomsTest, TheTutorialStartsOnceAtTheRoomsLevel) {
    const struct {
        int level;
        bool keyPresent, shows;
    } cases[] = {{20, false, true}, {21, false, false}, {20, true, false}, {19, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.keyPresent ? ", key present" : ""));
        Restart();
        if (c.keyPresent) PlayerPrefs::SetInt(TutorialsManager::TUTORIAL_ROOMS_KEY, 1);
        Open(c.level, 1);
        Mark();
        tutorials->CheckForTutorials();
        // The two checks bracket the start delay: nothing may show at 0.45, and by 0.55 the first
        // row must be on step1 while the other rows still show no step.
        RunTo(0.45);
        EXPECT_FALSE(Shown(tutorials->roomsTutorial));
        RunTo(0.55);
        EXPECT_EQ(Shown(tutorials->roomsTutorial), c.shows);
        EXPECT_EQ(tutorials->StepShown(), c.shows ? "step1" : "");
    }
}

class RoomsTutorialTest : public RoomsTest {
protected:
    // Waits 0.6 s, just past the 0.55 by which the start test expects step1. The hammer count
    // decides the later purchase: 5 pays for the decoration used here, 4 is one short.
    void Begin(int hammers) {
        Open(20, 1, {0, 0, 0, 0, 0}, hammers);
        tutorials->CheckForTutorials();
        eng->StepSeconds(0.6f);
        ASSERT_EQ(tutorials->StepShown(), "step1");
    }
    // Presses a step button as a finger on its place would: the UI raycast must find it there.
    void Tap(const Ref<GameObject>& button) {
        ASSERT_TRUE(Shown(button));
        eng->Step();  // followers take their place
        auto* rt = button->GetComponent<RectTransform>();
        // The raycast works in screen coordinates, so the centre of the button's world rectangle
        // is converted through its own canvas first.
        Vector2 centre = rt->canvas()->CanvasToScreen(rt->WorldRect().center());
        GameObject* hit = RaycastUI(centre);
        ASSERT_TRUE(hit);
        // A hit on a child of the button, such as a label, counts as a hit on the button; anything
        // else lying on top fails.
        EXPECT_TRUE(hit == button.get() || hit->transform()->IsChildOf(button->transform()))
            << hit->name << " over " << button->name << " at " << centre.x << "," << centre.y;
        ASSERT_TRUE(ButtonOf(button)->Click());
    }
};

TEST_F(RoomsTutorialTest, LeadsFromTheHammerCounterToAFirstDecoration) {
    Begin(5);
    EXPECT_TRUE(Shown(tutorials->hammerMask));
    EXPECT_TRUE(Shown(tutorials->roomsBlackMask));
    // The highlight sits on the hammer counter.
    eng->Step();
    auto* mask = tutorials->hammerMask->GetComponent<RectTransform>();
    // The counter is read from the mask's own follower, so the check compares the mask with
    // whatever it is set to follow.
    auto* counter = tutorials->hammerMask->GetComponent<UiFollower>()->target.get();
    EXPECT_NEAR(mask->WorldRect().center().x, counter->WorldRect().center().x, 0.5f);
    EXPECT_NEAR(mask->WorldRect().center().y, counter->WorldRect().center().y, 0.5f);

    Tap(tutorials->step1Bttn);
    EXPECT_EQ(tutorials->StepShown(), "step2");
    EXPECT_FALSE(Shown(tutorials->hammerMask));
    EXPECT_TRUE(Shown(tutorials->roomsMask));

    Tap(tutorials->step2Bttn);
    // The page changes at once, but the second half of the tutorial comes up to 0.31 s later; both
    // block panels must already be up during that gap.
    EXPECT_EQ(swiper->currentPage, 2);
    EXPECT_TRUE(Shown(tutorials->blockDownPanel));
    EXPECT_TRUE(Shown(tutorials->blockUpPanel));
    EXPECT_FALSE(Shown(tutorials->roomsMenuTutorial));
    eng->StepSeconds(0.31f);
    EXPECT_TRUE(Shown(tutorials->roomsMenuTutorial));
    EXPECT_FALSE(Shown(tutorials->roomsBlackMask));
    EXPECT_FALSE(swiper->enabled());
    EXPECT_EQ(tutorials->StepShown(), "step1b");
    eng->StepSeconds(0.3f);  // the strip comes to rest

    Tap(tutorials->step1bBttn);
    EXPECT_EQ(rooms->activeRoom.get(), RoomAt(1));
    EXPECT_TRUE(Shown(tutorials->roomMaskBig));
    EXPECT_FALSE(Shown(tutorials->step2bBttn1));
    eng->StepSeconds(0.21f);
    EXPECT_EQ(tutorials->StepShown(), "step2b");
    eng->StepSeconds(0.4f);  // the card has grown

    // Decoration 5 of room 1 costs 5: exactly what a new record holds.
    Tap(tutorials->step2bBttn5);
    // The key is stored by the build itself, two taps' worth of waiting before the tutorial
    // closes, so it does not depend on the last button.
    EXPECT_TRUE(PlayerPrefs::HasKey(TutorialsManager::TUTORIAL_ROOMS_KEY));
    // Button indexes count from 0, so decoration 5 is index 4 and sets the fifth flag; 5 hammers
    // minus its cost of 5 leaves 0.
    EXPECT_TRUE(ButtonAt(1, 4)->hasBeenBuyed);
    EXPECT_EQ(save->dadesLocals.totalHammers, 0);
    EXPECT_EQ(Flags(), (std::vector<int32_t>{0, 0, 0, 0, 1}));
    eng->StepSeconds(0.31f);
    EXPECT_EQ(tutorials->StepShown(), "step3b");
    EXPECT_FALSE(Shown(tutorials->step3bBttn));
    eng->StepSeconds(0.31f);
    EXPECT_TRUE(Shown(tutorials->step3bBttn));
    EXPECT_TRUE(tutorials->playFX->isPlaying());

    Tap(tutorials->step3bBttn);
    EXPECT_EQ(tutorials->StepShown(), "");
    for (const auto* go : {&tutorials->roomsTutorial, &tutorials->roomsMenuTutorial, &tutorials->blockDownPanel,
                           &tutorials->blockUpPanel})
        EXPECT_FALSE(Shown(*go));
    EXPECT_FALSE(rooms->activeRoom);
    EXPECT_TRUE(swiper->enabled());
    eng->StepSeconds(0.6f);
    EXPECT_EQ(swiper->currentPage, 3);
    EXPECT_FALSE(swiper->isMoving);
    // Never again.
    tutorials->CheckForTutorials();
    // The wait is longer than the start delay, so a tutorial that was merely late would be caught
    // too.
    eng->StepSeconds(0.6f);
    EXPECT_FALSE(Shown(tutorials->roomsTutorial));
}

// With 4 hammers against a cost of 5 nothing is bought and all 4 remain, yet the key is written
// and step3b still follows, so a player who cannot pay is not held in the tutorial.
TEST_F(RoomsTutorialTest, TooFewHammersStillMarkTheTutorialDone) {
    Begin(4);
    tutorials->Step1Button();
    tutorials->Step2Button();
    eng->StepSeconds(0.6f);
    tutorials->Step1bButton();
    eng->StepSeconds(0.6f);
    tutorials->Step2bButton(ButtonAt(1, 4));
    EXPECT_TRUE(PlayerPrefs::HasKey(TutorialsManager::TUTORIAL_ROOMS_KEY));
    EXPECT_FALSE(ButtonAt(1, 4)->hasBeenBuyed);
    EXPECT_EQ(save->dadesLocals.totalHammers, 4);
    eng->StepSeconds(0.7f);
    EXPECT_TRUE(Shown(tutorials->step3bBttn)) << "the tutorial still comes to its end";
}

// Step 1 alone writes no key, so a new engine opened at level 20 begins at step1 again and not at
// step2.
TEST_F(RoomsTutorialTest, LeavingBeforeTheBuildStartsItAgain) {
    Begin(5);
    tutorials->Step1Button();
    EXPECT_FALSE(PlayerPrefs::HasKey(TutorialsManager::TUTORIAL_ROOMS_KEY));
    NewEngine();
    {
        BuildScope scope;
        // The fixture's save pointer is replaced by a manager created in the new engine before
        // Open runs.
        save = GameObject::Create("LocalSaveManager")->AddComponent<LocalSaveManager>();
    }
    Open(20, 1);
    tutorials->CheckForTutorials();
    eng->StepSeconds(0.6f);
    EXPECT_EQ(tutorials->StepShown(), "step1");
}

}  // namespace
