// The eraser, the clock and the shuffle, pressed through their buttons; the eraser also through
// the paid continue after a full bar.
#include <cmath>

#include "BoosterFixture.h"

using namespace boostertest;

namespace {

// The objective apple has two triples, six items in all, and each of the seven fillers has one
// triple. That gives enough different ids to fill the bar without a merge.
Level PlainLevel() {
    return Normal({{"apple", 2}}, {{"marble", 1}, {"gift", 1}, {"egg", 1}, {"party hat", 1}, {"lifebuoy", 1},
                                   {"fir tree", 1}, {"die", 1}});
}

// An item may carry several colliders; one enabled collider is enough to make it count as
// tappable.
bool Collides(engine::GameObject* go) {
    for (auto* c : go->GetComponents<engine::Collider>())
        if (c->enabled()) return true;
    return false;
}

// Erased items are appended to the play-area list, so the newest `count` entries are the copies.
// `count` must not exceed the list's size, or the unsigned subtraction wraps round.
std::vector<engine::GameObject*> Copies(GameManager* gm, size_t count) {
    std::vector<engine::GameObject*> out;
    for (size_t i = gm->itemsInCurrentLevel.size() - count; i < gm->itemsInCurrentLevel.size(); ++i)
        out.push_back(gm->itemsInCurrentLevel[i].raw());
    return out;
}

TEST_F(BoosterTest, EraserSendsFiveItemsBackToTheLandingPoints) {
    Level level = PlainLevel();
    Build(level);
    // Two apples and three single items make no triple, so nothing merges and all five stay in the
    // bar.
    for (const char* name : {"apple", "apple", "marble", "gift", "egg"}) Pick(name);
    eng->Step();
    const std::vector<int> bar = Bar();
    const size_t inPlay = gm->itemsInCurrentLevel.size();
    // Two of the six apples have been picked.
    ASSERT_EQ(gm->itemNumObjective[0], 4);

    ASSERT_TRUE(Press("EraserButton"));
    Mark();
    // The bar keeps its erased items, hidden, for a tenth of a second of real time.
    ASSERT_EQ(Bar(), bar);
    for (auto& item : gm->tileBar) EXPECT_FALSE(item->activeSelf());
    ASSERT_EQ(gm->itemsInCurrentLevel.size(), inPlay + 5);
    const auto copies = Copies(gm, 5);
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(GameManager::KeyOf(gm->itemsInCurrentLevel[inPlay + i]), bar[i]) << "in bar order";
        EXPECT_FLOAT_EQ(copies[i]->transform()->localScale.x, VornBase::GameMaster::ITEM_SIZE);
        EXPECT_FALSE(copies[i]->GetComponent<engine::Rigidbody>()->isKinematic);
        EXPECT_FALSE(copies[i]->GetComponent<VornBase::ItemId>()->isInTileBar);
        EXPECT_FALSE(Collides(copies[i]));
    }
    EXPECT_EQ(gm->itemNumObjective[0], 6) << "each objective copy counts back";
    EXPECT_EQ(Stocks(), "3 2 3 3");
    EXPECT_EQ(RecordStocks(), "3 2 3 3");
    EXPECT_EQ(SavedStocks(), "3 2 3 3 coins 200");
    EXPECT_EQ(Counters(), "3 2 3 3");

    RunTo(0.08);
    EXPECT_EQ(Bar().size(), 5u);
    RunTo(0.1);
    EXPECT_TRUE(Bar().empty());

    RunTo(0.4);  // each copy has flown to one of the seven points
    engine::Transform* points = gm->eraserSpawnLocation->transform();
    ASSERT_EQ(points->childCount(), 7);
    for (auto* copy : copies) {
        // Which point a copy flies to is left open: only the distance to the closest of the seven
        // counts.
        float nearest = 1e9f;
        for (int k = 0; k < 7; ++k)
            nearest = std::min(nearest, engine::Vector3::Distance(copy->transform()->position(), points->GetChild(k)->position()));
        EXPECT_LT(nearest, 0.05f);
    }
    RunTo(0.48);
    for (auto* copy : copies) EXPECT_FALSE(Collides(copy));
    RunTo(0.5);  // tappable again
    for (auto* copy : copies) EXPECT_TRUE(Collides(copy));
    // The copies follow bar order, so index 2 is the marble, after the two apples.
    Tap(copies[2]);
    EXPECT_EQ(Bar(), Ids({"marble"}));
}

// A finger on an erased item right after the press, and again just before its shape is back,
// finds nothing to pick: the item stays in the play area.
TEST_F(BoosterTest, ErasedItemCannotBeTappedBeforeItsShapeIsBack) {
    Level level = PlainLevel();
    Build(level);
    Pick("marble");
    eng->Step();
    ASSERT_TRUE(Press("EraserButton"));
    Mark();
    engine::GameObject* copy = Copies(gm, 1)[0];
    // Counted after the press, so the returned copy is already included and a successful tap would
    // lower the number.
    const int inPlay = CountInPlay("marble");
    // These moments fall right at the press, during the flight, and after the landing but before
    // the collider returns at 0.5 s.
    for (double at : {0.0, 0.3, 0.45}) {
        RunTo(at);
        Tap(copy);
        EXPECT_FALSE(copy->GetComponent<VornBase::ItemId>()->isInTileBar) << "tapped " << at << " s after the press";
        EXPECT_EQ(CountInPlay("marble"), inPlay);
    }
    RunTo(0.55);
    Tap(copy);
    EXPECT_EQ(Bar(), Ids({"marble"}));
}

TEST_F(BoosterTest, EraserWithAnEmptyBarOnlyShakesItsButton) {
    // The record must exist before SetStock writes to it, and Build keeps an existing record
    // instead of making a default one.
    Record(PLAIN_INDEX);
    SetStock(3, 0, 3, 3);
    Level level = PlainLevel();
    Build(level);
    // Stopped first, so that an animation seen playing afterwards was started by the press.
    gm->EraserHelpAnim->Stop();
    ASSERT_TRUE(Press("EraserButton"));
    EXPECT_TRUE(gm->EraserHelpAnim->isPlaying());
    // The stock is 0 too, yet no offer appears: the empty bar is dealt with before the stock.
    EXPECT_EQ(TopPopup(), "");
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Stocks(), "3 0 3 3");
}

TEST_F(BoosterTest, EraserWithAnEmptyStockOffersMoreAndKeepsTheBar) {
    Record(PLAIN_INDEX);
    SetStock(3, 0, 3, 3);
    Level level = PlainLevel();
    Build(level);
    Pick("marble");
    eng->Step();
    ASSERT_TRUE(Press("EraserButton"));
    EXPECT_EQ(TopPopup(), "borradorpopup");
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Bar(), Ids({"marble"}));
    EXPECT_TRUE(gm->tileBar[0]->activeSelf());
}

TEST_F(BoosterTest, PaidFullBarContinueErasesSevenItemsForFreeAtStockZero) {
    Record(PLAIN_INDEX, 250);
    SetStock(3, 0, 3, 3);
    Level level = PlainLevel();
    Build(level);
    // Seven different ids fill the bar without a triple to merge, which loses the level.
    for (const char* name : {"apple", "marble", "gift", "egg", "party hat", "lifebuoy", "fir tree"}) Pick(name);
    eng->Step();
    ASSERT_TRUE(gm->gameOver);
    Wait(0.25);
    ASSERT_EQ(TopPopup(), "losepopupfullbar");
    const size_t inPlay = gm->itemsInCurrentLevel.size();
    ASSERT_TRUE(Press("losepopupfullbar/Panel/PayButton"));
    Wait(0.32);
    EXPECT_FALSE(gm->gameOver);
    EXPECT_TRUE(Bar().empty());
    EXPECT_EQ(gm->itemsInCurrentLevel.size(), inPlay + 7);
    // One apple was in the bar, so the count goes from 5 back to 6.
    EXPECT_EQ(gm->itemNumObjective[0], 6);
    EXPECT_EQ(Stocks(), "3 0 3 3");
    // The continue costs 100 of the 250 coins, and the eraser stock stays at 0 because this erase
    // is not charged.
    EXPECT_EQ(SavedStocks(), "3 0 3 3 coins 150");
    EXPECT_TRUE(refs.timer->timerIsRunning);
}

TEST_F(BoosterTest, ErasedLetterTakesTheLetterSize) {
    Level level;
    level.levelNum = "letters";
    level.secondsLevel = 120;
    level.levelType = Level::LevelType::letters;
    level.levelLetters = {T("C"), T("A"), T("T")};
    level.levelItemGroups = {{T("marble"), 1, false}};
    Build(level);
    Pick("A");
    Pick("marble");
    eng->Step();
    ASSERT_TRUE(Press("EraserButton"));
    // The copies keep the bar's order: first the letter, then the marble. The tag and size checks
    // below depend on it.
    const auto copies = Copies(gm, 2);
    EXPECT_TRUE(copies[0]->CompareTag("Letters"));
    EXPECT_FLOAT_EQ(copies[0]->transform()->localScale.y, VornBase::GameMaster::LETTER_SIZE);
    EXPECT_FLOAT_EQ(copies[1]->transform()->localScale.y, VornBase::GameMaster::ITEM_SIZE);
}

TEST_F(BoosterTest, ItemPickedWhileTheBarClearsStaysInTheBar) {
    Level level = PlainLevel();
    Build(level);
    Pick("marble");
    Pick("gift");
    eng->Step();
    ASSERT_TRUE(Press("EraserButton"));
    ASSERT_TRUE(Press("EraserButton")) << "a second press finds only erased items: nothing to send back twice";
    // Picked while the erased items still occupy the bar, so the delayed clearing has to remove
    // those items and not simply empty the bar.
    Pick("egg");
    Wait(0.15);
    EXPECT_EQ(Bar(), Ids({"egg"}));
    // One of three marbles was picked and one copy came back; a second copy would make this 4.
    EXPECT_EQ(CountInPlay("marble"), 3);
    // Two presses cost a single eraser, since the second had nothing to send back.
    EXPECT_EQ(Stocks(), "3 2 3 3");
}

TEST_F(BoosterTest, ClockFreezesTheCountdownForTenSecondsOnceAtATime) {
    Level level = PlainLevel();
    Build(level);
    Wait(1);
    ASSERT_TRUE(Press("ClockButton"));
    EXPECT_TRUE(gm->clockPowerup);
    EXPECT_FLOAT_EQ(gm->clockPowerupTimeRemaining, 10);
    EXPECT_TRUE(gm->frostAnim->isPlaying());
    EXPECT_EQ(Stocks(), "3 3 2 3");
    const float frozenAt = TimeLeft();

    Wait(5);
    ASSERT_TRUE(Press("ClockButton"));
    EXPECT_EQ(Stocks(), "3 3 2 3") << "a second press during the freeze takes nothing";
    // 9.9 s after the first press the freeze still holds, and 0.2 s later it is over, so the press
    // at 5 s did not extend it.
    Wait(4.9);
    EXPECT_FLOAT_EQ(TimeLeft(), frozenAt);
    EXPECT_TRUE(gm->clockPowerup);
    Wait(0.2);
    EXPECT_FALSE(gm->clockPowerup);
    EXPECT_LT(TimeLeft(), frozenAt);

    ASSERT_TRUE(Press("ClockButton"));
    EXPECT_TRUE(gm->clockPowerup);
    EXPECT_EQ(Stocks(), "3 3 1 3");
    EXPECT_EQ(SavedStocks(), "3 3 1 3 coins 200");
}

// The parameter is passed to ClockPowerup as its free-use flag. With no clocks in stock, both
// values must lead to the same offer.
class ClockEmptyStock : public BoosterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClockEmptyStock, OffersClocksAndPauses) {
    Record(PLAIN_INDEX);
    SetStock(3, 3, 0, 3);
    Level level = PlainLevel();
    Build(level);
    // Called directly rather than through the button, so that both values of the flag can be
    // tried.
    gm->ClockPowerup(GetParam());
    EXPECT_EQ(TopPopup(), "tempspopup");
    EXPECT_TRUE(Paused());
    EXPECT_FALSE(refs.timer->timerIsRunning);
    EXPECT_FALSE(gm->clockPowerup);
}

INSTANTIATE_TEST_SUITE_P(StockUseAndFreeUse, ClockEmptyStock, ::testing::Bool());

TEST_F(BoosterTest, ShufflePushesEveryItemUpAndWaitsThreeSeconds) {
    Level level = PlainLevel();
    Build(level);
    Wait(2);  // the pile has settled
    std::vector<engine::Vector3> before;
    // Velocities are stored in list order and compared by index after the press, so the press must
    // not reorder the play-area list.
    for (auto& item : gm->itemsInCurrentLevel) before.push_back(item->GetComponent<engine::Rigidbody>()->velocity());
    ASSERT_TRUE(Press("ReverseButton"));
    // Each item its own push: up by 1 to 2, sideways by at most 1 (over its mass).
    for (size_t i = 0; i < before.size(); ++i) {
        auto* rb = gm->itemsInCurrentLevel[i]->GetComponent<engine::Rigidbody>();
        // Velocity change times mass gives the push itself, whatever the item weighs. No frame
        // runs between the two readings, so gravity and contacts add nothing.
        engine::Vector3 dv = (rb->velocity() - before[i]) * rb->mass;
        EXPECT_GE(dv.y, 1.0f - 1e-3f);
        EXPECT_LE(dv.y, 2.0f + 1e-3f);
        EXPECT_LE(std::fabs(dv.x), 1.0f + 1e-3f);
        EXPECT_LE(std::fabs(dv.z), 1.0f + 1e-3f);
    }
    EXPECT_TRUE(gm->windEffect->activeSelf());
    EXPECT_FALSE(gm->shuffleReady);
    EXPECT_EQ(Stocks(), "3 3 3 2");
    EXPECT_EQ(SavedStocks(), "3 3 3 2 coins 200");

    // The wind is still showing 1.25 s after the use and gone by 1.35 s, well before the shuffle
    // is ready again.
    Wait(1.25);
    EXPECT_TRUE(gm->windEffect->activeSelf());
    Wait(0.1);
    EXPECT_FALSE(gm->windEffect->activeSelf());

    Wait(0.65);  // 2 s after the use
    ASSERT_TRUE(Press("ReverseButton"));
    EXPECT_EQ(Stocks(), "3 3 3 2") << "still waiting";
    EXPECT_FALSE(gm->windEffect->activeSelf());
    // Brings the total to about 3.02 s, just past the three-second wait.
    Wait(1.02);
    EXPECT_TRUE(gm->shuffleReady);
    ASSERT_TRUE(Press("ReverseButton"));
    EXPECT_EQ(Stocks(), "3 3 3 1");
}

TEST_F(BoosterTest, ShuffleWithAnEmptyStockDuringItsWaitOffersMore) {
    Record(PLAIN_INDEX);
    SetStock(3, 3, 3, 1);
    Level level = PlainLevel();
    Build(level);
    // The last shuffle blows, and the empty stock offers more at once.
    ASSERT_TRUE(Press("ReverseButton"));
    EXPECT_FALSE(gm->shuffleReady);
    EXPECT_TRUE(gm->windEffect->activeSelf());
    EXPECT_EQ(Stocks(), "3 3 3 0");
    EXPECT_EQ(TopPopup(), "remolipopup");
    EXPECT_TRUE(Paused());
    Wait(0.5);
    ASSERT_TRUE(Press("remolipopup/Panel/CloseButton"));
    ASSERT_FALSE(Paused());
    // At most 1.5 s have passed since the shuffle, so it is still waiting. The press opens the
    // offer all the same, which means that an empty stock is handled before the wait.
    Wait(1);
    ASSERT_TRUE(Press("ReverseButton"));
    EXPECT_EQ(TopPopup(), "remolipopup");
    EXPECT_TRUE(Paused());
}

// After a loss the eraser, clock and shuffle do nothing and take nothing.
TEST_F(BoosterTest, NothingActsAfterATimeOut) {
    Level level = PlainLevel();
    Build(level);
    Pick("marble");
    eng->Step();
    // Leaves a hundredth of a second on the countdown, so the level is lost within the wait below.
    refs.timer->timeRemaining = 0.01f;
    Wait(0.1);
    ASSERT_TRUE(gm->gameOver);
    // Calling the methods directly bypasses the buttons, so the refusal has to come from the
    // methods themselves. The marble in the bar gives the eraser something it could otherwise send
    // back.
    gm->EraserPowerup(false);
    gm->ClockPowerup(false);
    gm->ShufflePowerup(false);
    EXPECT_EQ(Bar(), Ids({"marble"}));
    EXPECT_FALSE(gm->clockPowerup);
    // A refused shuffle must not start its three-second wait either.
    EXPECT_TRUE(gm->shuffleReady);
    EXPECT_EQ(Stocks(), "3 3 3 3");
}

}  // namespace
