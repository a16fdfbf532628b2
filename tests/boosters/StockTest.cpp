// Booster counters and buying three of a booster for coins from its out-of-stock popup.
#include "BoosterFixture.h"

using namespace boostertest;

namespace {

Level PlainLevel() { return Normal({{"apple", 2}}, {{"marble", 1}, {"gift", 1}}); }

// Runs twice: first with nothing recorded, then on a fresh engine with a stock set by hand, so the
// counters must follow the record and not a fixed 3.
TEST_F(BoosterTest, CountersShowTheRecordWhenTheLevelStarts) {
    Build(PlainLevel());
    EXPECT_EQ(Counters(), "3 3 3 3") << "a new player";

    // The old engine goes first; assigning the new one directly would construct it while the old
    // one was still alive.
    eng.reset();
    eng = std::make_unique<engine::Engine>();
    // The save manager lived in the engine just destroyed, so the pointer must not be kept.
    save = nullptr;
    Record(PLAIN_INDEX);
    // Four different numbers, one of them zero, so two swapped counters would show up in the
    // strings below.
    SetStock(1, 2, 0, 5);
    Build(PlainLevel());
    EXPECT_EQ(Stocks(), "1 2 0 5");
    EXPECT_EQ(Counters(), "1 2 0 5");
}

struct Booster {
    const char* name;
    const char* button;
    const char* popup;
    int price;
    int index;  // position in Stocks()
    const char* sourceEvent;
    const char* sinkEvent;
};

const Booster BOOSTERS[] = {
    {"Magnet", "PencilButton", "imanpopup", 290, 0, "Source Magnet 3 Magnetx3 InGame", "Sink Coin 290 MagnetCoins InGame"},
    {"Eraser", "EraserButton", "borradorpopup", 120, 1, "Source Eraser 3 Eraserx3 InGame",
     "Sink Coin 120 EraserCoins InGame"},
    {"Clock", "ClockButton", "tempspopup", 160, 2, "Source Clock 3 Clockx3 InGame", "Sink Coin 160 ClockCoins InGame"},
    {"Shuffle", "ReverseButton", "remolipopup", 190, 3, "Source Shuffle 3 Shufflex3 InGame",
     "Sink Coin 190 ShuffleCoins InGame"},
};

// Stocks with one booster at `value` and the others at 3.
std::string With(int index, int value) {
    std::string out;
    // The blank goes before each number but the first: With(1, 0) gives "3 0 3 3".
    for (int i = 0; i < 4; ++i) out += (i ? " " : "") + std::to_string(i == index ? value : 3);
    return out;
}

class Purchase : public BoosterTest, public ::testing::WithParamInterface<std::tuple<Booster, int>> {};

TEST_P(Purchase, BuysThreeForCoinsOrSendsToTheShop) {
    const auto& [b, coinsOverPrice] = GetParam();
    // For the magnet at 290 the three cases start with 289, 290 and 300 coins.
    const int coins = b.price + coinsOverPrice;
    Record(PLAIN_INDEX, coins);
    int stock[4] = {3, 3, 3, 3};
    // Only an empty stock makes the button open the offer; with stock left, pressing it would use
    // the booster.
    stock[b.index] = 0;
    SetStock(stock[0], stock[1], stock[2], stock[3]);
    Build(PlainLevel());
    Pick("marble");  // the eraser offers more only over a bar with items
    eng->Step();

    ASSERT_TRUE(Press(b.button));
    ASSERT_EQ(TopPopup(), b.popup);
    ASSERT_TRUE(Paused());
    ASSERT_FALSE(refs.timer->timerIsRunning);
    Wait(0.5);  // the popup has zoomed in
    // Read while the game is paused, as the mark that the countdown must fall below after the
    // purchase.
    const float timeLeft = TimeLeft();
    ASSERT_TRUE(Press(std::string(b.popup) + "/Panel/BuyButton"));

    // One coin short: the shop opens on top of the offer, and stock, record, coins and events must
    // be as they were before the press.
    if (coinsOverPrice < 0) {
        EXPECT_EQ(TopPopup(), "shoppopup");
        EXPECT_EQ(refs.flow.popupManager->activePopups.size(), 2u) << "the offer stays under the shop";
        EXPECT_TRUE(Paused());
        EXPECT_EQ(Stocks(), With(b.index, 0));
        EXPECT_EQ(RecordStocks(), With(b.index, 0));
        EXPECT_EQ(save->dadesLocals.goldCoins, coins);
        EXPECT_TRUE(ResourceEvents().empty());
        // Closing the shop goes back to play.
        Wait(0.5);
        ASSERT_TRUE(Press("shoppopup/Panel/CloseButton"));
        // One press empties the whole stack, so the offer under the shop goes with it.
        EXPECT_TRUE(refs.flow.popupManager->activePopups.empty());
        EXPECT_FALSE(Paused());
        EXPECT_TRUE(refs.timer->timerIsRunning);
        return;
    }
    EXPECT_EQ(Stocks(), With(b.index, 3));
    EXPECT_EQ(RecordStocks(), With(b.index, 3));
    EXPECT_EQ(Counters(), With(b.index, 3));
    // Paying exactly the price leaves what was over: 300 - 290 = 10 coins, or 0 in the exact case.
    EXPECT_EQ(save->dadesLocals.goldCoins, coinsOverPrice);
    EXPECT_EQ(SavedStocks(), With(b.index, 3) + " coins " + std::to_string(coinsOverPrice));
    // Comparing whole vectors also fixes the number and the order of events: the boosters gained
    // first, then the coins spent.
    EXPECT_EQ(ResourceEvents(), (std::vector<std::string>{b.sourceEvent, b.sinkEvent}));
    EXPECT_TRUE(refs.flow.popupManager->activePopups.empty()) << "the offer closes";
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(refs.timer->timerIsRunning);
    Wait(1);
    EXPECT_LT(TimeLeft(), timeLeft) << "the level runs again";
    EXPECT_EQ(Bar(), Ids({"marble"})) << "buying does not use the booster";
}

// Four boosters by three coin offsets give twelve tests, named like MagnetExactCoins; gtest needs
// these names to be unique.
INSTANTIATE_TEST_SUITE_P(BoostersAndCoins, Purchase,
                         ::testing::Combine(::testing::ValuesIn(BOOSTERS), ::testing::Values(-1, 0, 10)),
                         [](const auto& info) {
                             int over = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) +
                                    (over < 0 ? "TooFewCoins" : over == 0 ? "ExactCoins" : "MoreCoins");
                         });

TEST_F(BoosterTest, CloseButtonOfAnOfferResumesPlay) {
    Record(PLAIN_INDEX);
    SetStock(0, 3, 3, 3);
    Build(PlainLevel());
    ASSERT_TRUE(Press("PencilButton"));
    ASSERT_EQ(TopPopup(), "imanpopup");
    Wait(0.5);
    ASSERT_TRUE(Press("imanpopup/Panel/CloseButton"));
    EXPECT_TRUE(refs.flow.popupManager->activePopups.empty());
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Stocks(), "0 3 3 3");
}

TEST_F(BoosterTest, NegativeStockIsBoughtBackToThree) {
    Record(PLAIN_INDEX, 1000);
    // Adding three to -2 would give 1, but the purchase has to end at a full 3, in the game and in
    // the record.
    SetStock(-2, 3, 3, 3);
    Build(PlainLevel());
    // Called directly, without the popup; 1000 coins cover the price of 290.
    gm->AddMagnetBoosters();
    EXPECT_EQ(Stocks(), "3 3 3 3");
    EXPECT_EQ(RecordStocks(), "3 3 3 3");
}

}  // namespace
