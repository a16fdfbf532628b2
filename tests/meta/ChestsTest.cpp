// A won level's return to the main menu: the stars and the level marker arrive, the due chests
// open one after the other (stars first), their loot is granted and saved when each window opens.
#include <set>

#include "MenuFixture.h"

using namespace engine;
using namespace VornBase;
using namespace menutest;

namespace {

// Drives the main menu through the sequence that follows a won level. Open places a save that
// already includes the win, plus the bridge's note of it (win flag, stars earned, hammer found),
// so the menu has to work backwards to the counts it shows first. The tests then step frames,
// claim windows and compare the bars, the save and the bridge.
class ChestsTest : public MenuTest {
protected:
    // Runs the return sequence to its end, claiming every chest a second after its window opens.
    // The kinds of the windows, in order.
    std::vector<std::string> RunSequence(double limit = 20) {
        // The limit counts only the frames stepped by the loop; the second spent in front of each
        // open window is extra. Hitting the limit is no failure in itself, so callers must check
        // the returned kinds or the state afterwards.
        std::vector<std::string> kinds;
        for (double t = 0; t < limit && (chests->SequenceRunning() || WindowOpen()); t += Engine::DEFAULT_FRAME) {
            if (WindowOpen()) {
                kinds.push_back(chests->OpenChestKind());
                eng->StepSeconds(1.0);
                EXPECT_TRUE(ButtonNamed("ClaimButton")->Click());
            }
            // Sampled before each step, so the count shown at the start is caught too. The text
            // must be a plain number, since std::stoi throws on anything else.
            starsSeen.insert(std::stoi(menu->starsChestNum->text));
            eng->Step();
        }
        return kinds;
    }
    // Every count the stars bar has shown during RunSequence. It keeps growing over several runs
    // until a test clears it.
    std::set<int> starsSeen;
};

TEST_F(ChestsTest, ReturnSequencesOpenTheDueChestsStarsFirst) {
    struct Case {
        const char* name;
        int starsBefore, earned, levelAfter;
        std::vector<std::string> windows;
        int coinsGranted;
    };
    // Rows as shipped: stars row 0 = 50 coins + 1 magnet, row 1 = 60 coins + 1 eraser; levels
    // row 0 = 100 coins + 1 magnet + 1 eraser.
    const Case cases[] = {
        {"19 + 3 fills the stars chest", 19, 3, 8, {"stars"}, 50},
        {"17 + 3 reaches 20 exactly", 17, 3, 8, {"stars"}, 50},
        {"level 10 won with a full stars chest", 38, 3, 11, {"stars", "level"}, 60 + 100},
        {"level 10 won alone", 5, 2, 11, {"level"}, 100},
        {"nothing due", 5, 2, 8, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        MakeSurvivors();
        // The save holds the totals after the win. For 19 + 3 it stores 22 stars, and the bar must
        // still open at 19.
        Open({.level = c.levelAfter, .coins = 10, .stars = c.starsBefore + c.earned}, {true, c.earned, false});
        // The bar shows the remainder within the current chest: 38 stars before the win read as
        // 18.
        EXPECT_EQ(chests->starsChestNum->text, std::to_string(c.starsBefore % 20)) << "as before the level";
        // The level number is the next one to play, so levelAfter 11 means ten levels won: the bar
        // starts at 9, and ends at 0 once the tenth is counted.
        EXPECT_EQ(chests->levelChestNum->text, std::to_string((c.levelAfter - 2) % 10));
        EXPECT_EQ(chests->starsChestTotal->text, "/20");
        EXPECT_EQ(chests->levelChestTotal->text, "/10");
        EXPECT_TRUE(menu->blockInputPanel->activeSelf());
        EXPECT_FALSE(menu->playButton->interactable);
        // Values left over from the previous row could otherwise satisfy this row's checks.
        starsSeen.clear();
        EXPECT_EQ(RunSequence(), c.windows);
        // One step per arriving star, exactly the stars earned.
        std::set<int> rising;
        // The count runs past 20 before it wraps: 19 + 3 must show 19, 20, 21 and 22, and only
        // settles at 2 when the sequence is over.
        for (int s = c.starsBefore % 20; s <= c.starsBefore % 20 + c.earned; ++s) rising.insert(s);
        for (int s : rising) EXPECT_TRUE(starsSeen.count(s)) << s;
        EXPECT_FALSE(starsSeen.count(c.starsBefore % 20 + c.earned + 1)) << "no star more than earned";
        EXPECT_EQ(chests->starsChestNum->text, std::to_string((c.starsBefore + c.earned) % 20));
        EXPECT_EQ(chests->levelChestNum->text, std::to_string((c.levelAfter - 1) % 10));
        EXPECT_EQ(Coins(), 10 + c.coinsGranted);
        // The finished sequence uses up the win, so the next visit to the menu starts none.
        EXPECT_FALSE(bridge->GetIfUserIsComingFromLevelPlay());
        EXPECT_FALSE(menu->blockInputPanel->activeSelf());
        EXPECT_TRUE(menu->playButton->interactable);
        // Granted loot is on disk already.
        LocalSaveManager reader;
        if (c.coinsGranted) {
            auto* stored = save->LoadGameLocally();
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->goldCoins, 10 + c.coinsGranted);
        }
    }
}

TEST_F(ChestsTest, LootIsGrantedWhenTheWindowOpensAndTheClaimOnlyMovesOn) {
    // 22 stars with 3 just earned means 19 before, so the total crosses 20 and one stars chest is
    // due. Level 8 makes no level chest due.
    Open({.level = 8, .coins = 0, .stars = 22}, {true, 3, false});
    // Read before the window opens, so that the difference below is the chest's magnet alone.
    const int magnets = save->dadesLocals.boosterIman;
    ASSERT_TRUE(RunUntil([&] { return WindowOpen(); }, 6));
    EXPECT_EQ(chests->OpenChestKind(), "stars");
    EXPECT_EQ(Coins(), 50);
    EXPECT_EQ(save->dadesLocals.boosterIman, magnets + 1);
    EXPECT_EQ(menu->chestClosed->sprite, "icon:chest_closed_blue");
    EXPECT_EQ(menu->chestOpen->sprite, "icon:chest_open_blue");
    // Two rewards use the pair of double slots and leave the single one hidden.
    EXPECT_TRUE(chests->reward1_double->activeSelf());
    EXPECT_TRUE(chests->reward2_double->activeSelf());
    EXPECT_FALSE(chests->reward_single->activeSelf());
    EXPECT_EQ(chests->reward1_double->GetComponentInChildren<Text>()->text, "50");
    // The bars went out of view while the window is up.
    eng->StepSeconds(0.5);
    EXPECT_NEAR(menu->playButton->transform()->localScale.x, 0, 1e-3);
    ButtonNamed("ClaimButton")->Click();
    EXPECT_FALSE(WindowOpen());
    // Still 50: a claim that granted the loot again would give 100.
    EXPECT_EQ(Coins(), 50);
    eng->StepSeconds(0.5);
    EXPECT_NEAR(menu->playButton->transform()->localScale.x, 1, 1e-3) << "the bars come back";
}

TEST_F(ChestsTest, ThreeRewardsInAStarsRowShowTheThirdAsNothing) {
    Open({.level = 8, .coins = 0, .stars = 22}, {true, 3, false});
    ChestsLoot row;
    row.loot1_qty = 10;
    row.loot1_type = lootType::coins;
    row.loot2_qty = 2;
    row.loot2_type = lootType::magnet;
    // Asks for three rewards while only the first two are filled in.
    row.items_qty = 3;
    // Swapped in after the menu has opened but before the chest does, which works because the row
    // is looked up when the window opens.
    loot->LootStars = {row};
    // A copy, so it keeps the booster counts from before the grant.
    const DataToSave before = save->dadesLocals;
    ASSERT_TRUE(RunUntil([&] { return WindowOpen(); }, 6));
    ASSERT_TRUE(chests->reward3_triple->activeSelf());
    EXPECT_EQ(chests->reward3_triple->GetComponentInChildren<Text>()->text, "0");
    auto* icon = chests->reward3_triple->transform()->children()[0]->gameObject()->GetComponent<Image>();
    EXPECT_FALSE(icon->enabled()) << "no icon for nothing";
    EXPECT_EQ(Coins(), 10);
    EXPECT_EQ(save->dadesLocals.boosterIman, before.boosterIman + 2);
    EXPECT_EQ(save->dadesLocals.boosterBorrador, before.boosterBorrador);
    EXPECT_EQ(save->dadesLocals.boosterGel, before.boosterGel);
    EXPECT_EQ(save->dadesLocals.boosterRemoli, before.boosterRemoli);
}

TEST_F(ChestsTest, RowIndexesClampToTheTable) {
    // 400 stars is the 20th chest, past the end of the table: the last row.
    Open({.level = 8, .coins = 0, .stars = 401}, {true, 3, false});
    // 401 stars give 401 / 20 = 20 full chests, hence index 19. The win went from 398 to 401 and
    // crossed 400, so a chest is due.
    ASSERT_TRUE(RunUntil([&] { return WindowOpen(); }, 6));
    EXPECT_EQ(chests->LastRewards().id, loot->LootStars.back().id);
    ButtonNamed("ClaimButton")->Click();
    // The stars sequence has to end first, because its end clears the bridge flag that is set and
    // checked again below.
    ASSERT_TRUE(RunUntil([&] { return !chests->SequenceRunning(); }, 2));

    // A rooms chest of a damaged record (room 1, so index -1) takes the first row, in brown.
    save->dadesLocals.roomNumber = 1;
    chests->OpenRoomsChest();
    EXPECT_TRUE(WindowOpen());
    EXPECT_EQ(chests->OpenChestKind(), "rooms");
    EXPECT_EQ(chests->LastRewards().id, 1);
    EXPECT_EQ(menu->chestClosed->sprite, "icon:chest_closed_brown");
    EXPECT_TRUE(chests->isRoomChest);
    // Puts a fresh win on the bridge, so the last check can tell whether claiming a rooms chest
    // uses it up.
    bridge->SetEarnedStars(true, 2, false);
    ButtonNamed("ClaimButton")->Click();
    EXPECT_FALSE(WindowOpen());
    EXPECT_FALSE(chests->isRoomChest);
    EXPECT_TRUE(bridge->GetIfUserIsComingFromLevelPlay()) << "a rooms chest leaves the bridge alone";
}

TEST_F(ChestsTest, AnEmptyTableGrantsNothingAndTheSequenceGoesOn) {
    // Both chests are due here: 38 + 3 stars cross 40, and level 10 has just been won.
    Open({.level = 11, .coins = 5, .stars = 41}, {true, 3, false});
    loot->LootStars.clear();
    loot->LootLevels.clear();
    EXPECT_TRUE(RunSequence().empty());
    EXPECT_EQ(Coins(), 5);
    EXPECT_TRUE(Logged("warning: [ChestsManager] the stars chest's loot table is empty: nothing granted"));
    EXPECT_TRUE(Logged("warning: [ChestsManager] the level chest's loot table is empty: nothing granted"));
    // With no window to claim, the sequence must still reach its end, free the button and clear
    // the win.
    EXPECT_TRUE(menu->playButton->interactable);
    EXPECT_FALSE(bridge->GetIfUserIsComingFromLevelPlay());
}

TEST_F(ChestsTest, AMenuEnteredAgainDoesNotReplayTheWin) {
    Open({.level = 8, .coins = 0, .stars = 22}, {true, 3, false});
    ASSERT_TRUE(RunUntil([&] { return WindowOpen(); }, 6));
    EXPECT_EQ(Coins(), 50);
    // The scene loads again before the claim (the bridge still holds the win).
    SceneManager::LoadScene(GameMaster::MAIN_SCREEN_NAME);
    eng->Step();
    // Loading the scene builds the menu anew, so the fixture's pointers must be looked up again
    // before use.
    Find();
    eng->StepSeconds(4);
    EXPECT_FALSE(WindowOpen());
    EXPECT_EQ(Coins(), 50);
    EXPECT_FALSE(bridge->GetIfUserIsComingFromLevelPlay());
    // The bar goes straight to the final count, 22 % 20, without counting up from 19 again.
    EXPECT_EQ(chests->starsChestNum->text, "2");
    EXPECT_TRUE(menu->playButton->interactable);
}

TEST_F(ChestsTest, AFoundHammerCountsUpOnTheTopBar) {
    Open({.level = 22, .stars = 4, .hammers = 6}, {true, 2, true});
    // The save already counts the hammer just found, so the bar starts one lower and reaches 6
    // during the sequence.
    EXPECT_EQ(chests->hammerTotal->text, "5");
    RunSequence();
    EXPECT_EQ(chests->hammerTotal->text, "6");
    // At level 20 the start leaves the hammer text as the top bar wrote it.
    Restart();
    MakeSurvivors();
    Open({.level = 20, .stars = 4, .hammers = 6}, {true, 2, true});
    EXPECT_EQ(chests->hammerTotal->text, "6");
}

TEST_F(ChestsTest, ThePlayButtonAfterTheSequence) {
    struct Case {
        int levelAfter;
        bool tutorialInScene;
        bool interactable, animated;
    };
    // Level 8 gets an enabled, sparkling button. At level 20 the sparkle is gone, and a rooms
    // tutorial in the scene also keeps the button disabled. Level 1001 leaves it disabled without
    // any tutorial.
    for (const Case& c : {Case{8, false, true, true}, Case{20, false, true, false}, Case{20, true, false, false},
                          Case{1001, false, false, false}}) {
        SCOPED_TRACE(c.levelAfter);
        Restart();
        MakeSurvivors();
        Open({.level = c.levelAfter, .stars = 4}, {true, 2, false});
        // Set after Open but before any frame of the loop, in time for the end of the sequence,
        // where the button's state is decided.
        menu->roomsTutorialInScene = c.tutorialInScene;
        bool sparkled = false;
        // A fixed number of frames instead of RunSequence, because the sparkle has to be watched
        // for after the sequence as well.
        for (int frame = 0; frame < 300; ++frame) {
            // An unclaimed window would hold up the sequence and fail the check below.
            if (WindowOpen()) ButtonNamed("ClaimButton")->Click();
            eng->Step();
            // The effect may have stopped by the last frame, so having played in any frame counts.
            sparkled = sparkled || menu->playButtonFX->isPlaying();
        }
        EXPECT_FALSE(chests->SequenceRunning());
        EXPECT_EQ(menu->playButton->interactable, c.interactable);
        EXPECT_EQ(sparkled, c.animated);
        EXPECT_EQ(menu->moreText->activeSelf(), c.levelAfter > GameMaster::MAX_LEVEL);
        EXPECT_EQ(menu->playText->activeSelf(), c.levelAfter <= GameMaster::MAX_LEVEL);
    }
}

TEST_F(ChestsTest, ChestButtonsShowTheirPopups) {
    // Opened without a win, so no return sequence stands between the test and the buttons.
    Open({});
    ButtonNamed("StarsChestButton")->Click();
    EXPECT_TRUE(IsOpen("starschest"));
    ButtonNamed("LevelChestButton")->Click();
    EXPECT_TRUE(IsOpen("levelchest"));
}

}  // namespace
