// The magnet: which rule applies for a given bar, the weighted choice of the objective, the busy
// second and the stock.
#include <map>

#include "BoosterFixture.h"
#include "engine/physics/Rigidbody.h"

using namespace boostertest;

namespace {

// Objectives apple and die, six filler ids of one triple each.
Level MagnetLevel(int appleTriples = 2, int dieTriples = 2) {
    return Normal({{"apple", appleTriples}, {"die", dieTriples}},
                  {{"marble", 1}, {"gift", 1}, {"egg", 1}, {"party hat", 1}, {"lifebuoy", 1}, {"fir tree", 1}});
}

struct MagnetCase {
    const char* name;
    std::vector<const char*> bar;
    int taken;   // items the magnet adds to the bar
    bool help;   // the help animation plays
};

class MagnetRules : public BoosterTest, public ::testing::WithParamInterface<MagnetCase> {};

TEST_P(MagnetRules, BarContentDecides) {
    const MagnetCase& c = GetParam();
    Level level = MagnetLevel();
    Build(level);
    for (const char* name : c.bar) Pick(name);
    const std::vector<int> before = Bar();
    // The items a take must bring: the first of each objective id in the play-area list.
    std::map<int, std::vector<engine::GameObject*>> firstOf;
    for (auto& r : gm->itemsInCurrentLevel) firstOf[GameManager::KeyOf(r)].push_back(r.raw());
    const size_t objectiveEntries = gm->itemObjectives.size();

    gm->PencilHelpAnim->Stop();
    ASSERT_TRUE(Press("PencilButton"));

    const std::vector<int> after = Bar();
    ASSERT_EQ(after.size(), before.size() + size_t(c.taken));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the bar's items stay in place";
    EXPECT_EQ(gm->PencilHelpAnim->isPlaying(), c.help);
    EXPECT_EQ(gm->boosterBusy, c.taken > 0);
    // A use that takes nothing because no rule lets it act leaves the stock.
    const int used = c.taken > 0 ? 1 : 0;
    EXPECT_EQ(gm->boosterImanQty, 3 - used);
    EXPECT_EQ(save->dadesLocals.boosterIman, 3 - used);
    EXPECT_EQ(gm->pencilAmountText->text, std::to_string(3 - used));
    if (c.taken == 0) {
        EXPECT_EQ(gm->itemObjectives.size(), objectiveEntries);
        return;
    }
    const int target = after.back();
    EXPECT_TRUE(target == IdOf("apple") || target == IdOf("die"));
    EXPECT_EQ(std::count(after.begin(), after.end(), target), 3) << "the magnet completes a triple";
    EXPECT_EQ(gm->itemObjectives.size(), objectiveEntries - 3);
    for (int k = 0; k < c.taken; ++k) {
        engine::GameObject* item = gm->tileBar[before.size() + size_t(k)].raw();
        EXPECT_EQ(item, firstOf[target][size_t(k)]) << "takes the first items of that id";
        EXPECT_TRUE(item->GetComponent<engine::Rigidbody>()->isKinematic);
        EXPECT_TRUE(item->GetComponent<VornBase::ItemId>()->isInTileBar);
        EXPECT_EQ(std::find(gm->itemsInCurrentLevel.begin(), gm->itemsInCurrentLevel.end(), gm->tileBar[before.size() + k]),
                  gm->itemsInCurrentLevel.end());
    }
    const size_t k = target == IdOf("apple") ? 0 : 1;
    EXPECT_EQ(gm->itemNumObjective[k], 6 - std::count(after.begin(), after.end(), target));

    // The triple merges as any other; a bar of seven with it never loses.
    Wait(0.6);
    EXPECT_FALSE(gm->gameOver);
    const std::vector<int> merged = Bar();
    EXPECT_EQ(std::count(merged.begin(), merged.end(), target), 0);
    EXPECT_EQ(merged.size(), after.size() - 3);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, MagnetRules,
    ::testing::Values(
        MagnetCase{"EmptyBar", {}, 3, false},
        MagnetCase{"FourOthers", {"marble", "gift", "egg", "party hat"}, 3, false},
        MagnetCase{"FiveOthers", {"marble", "gift", "egg", "party hat", "lifebuoy"}, 0, false},
        MagnetCase{"SixOthers", {"marble", "gift", "egg", "party hat", "lifebuoy", "fir tree"}, 0, false},
        MagnetCase{"SingleInFive", {"apple", "marble", "gift", "egg", "party hat"}, 2, false},
        MagnetCase{"PairInSix", {"apple", "apple", "marble", "gift", "egg", "party hat"}, 1, false},
        MagnetCase{"PairBeforeSingle", {"die", "apple", "apple"}, 1, false},
        MagnetCase{"SinglesInSix", {"apple", "die", "marble", "gift", "egg", "party hat"}, 0, true},
        MagnetCase{"ObjectiveInSeven", {"apple", "marble", "gift", "egg", "party hat", "lifebuoy", "fir tree"}, 0,
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// The chosen objective is drawn among the objective list's entries, so an objective with twice
// the entries left is chosen twice as often.
struct DrawCase {
    const char* name;
    std::vector<const char*> bar;
    int taken;
};

class MagnetDraw : public BoosterTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(MagnetDraw, DieWithTwiceTheEntriesIsChosenTwoThirdsOfTheTime) {
    const DrawCase& c = GetParam();
    Level level = MagnetLevel(1, 2);  // apple 3 entries, die 6
    Build(level);
    for (const char* name : c.bar) Pick(name);
    const auto objectives = gm->itemObjectives;
    const auto bar = gm->tileBar;
    ASSERT_EQ(objectives.size(), 9u);

    const int uses = 600;
    int die = 0;
    for (int i = 0; i < uses; ++i) {
        gm->MagnetPowerUp(true);
        ASSERT_EQ(gm->tileBar.size(), bar.size() + size_t(c.taken));
        if (Bar().back() == IdOf("die")) ++die;
        // Undo the take, so every use sees the same bar and list.
        for (size_t k = bar.size(); k < gm->tileBar.size(); ++k) gm->itemsInCurrentLevel.push_back(gm->tileBar[k]);
        gm->tileBar = bar;
        gm->itemObjectives = objectives;
        gm->boosterBusy = false;
    }
    EXPECT_NEAR(double(die) / uses, 2.0 / 3.0, 0.06);
    EXPECT_EQ(gm->boosterImanQty, 3) << "free uses";
}

INSTANTIATE_TEST_SUITE_P(Paths, MagnetDraw,
                         ::testing::Values(DrawCase{"EmptyBar", {}, 3}, DrawCase{"TwoSingles", {"apple", "die"}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoosterTest, MagnetRestsForASecondOfGameTimeAfterATake) {
    Level level = MagnetLevel();
    Build(level);
    ASSERT_TRUE(Press("PencilButton"));
    ASSERT_EQ(Bar().size(), 3u);
    Wait(0.6);  // the triple has merged
    ASSERT_TRUE(Bar().empty());

    Wait(0.38);  // 0.98 s after the take
    gm->pencilAmountText->text = "stale";
    ASSERT_TRUE(Press("PencilButton"));
    EXPECT_TRUE(Bar().empty()) << "busy: nothing taken";
    EXPECT_EQ(gm->boosterImanQty, 2);
    EXPECT_EQ(gm->pencilAmountText->text, "2") << "the counters are still refreshed";

    Wait(0.05);
    ASSERT_TRUE(Press("PencilButton"));
    EXPECT_EQ(Bar().size(), 3u);
    EXPECT_EQ(gm->boosterImanQty, 1);
}

struct StockCase {
    int stock;
    bool freeUse;
    int stockAfter;
    bool offer;  // "imanpopup" over a paused level
};

class MagnetStock : public BoosterTest, public ::testing::WithParamInterface<StockCase> {};

TEST_P(MagnetStock, UseTakesOneUnlessFreeAndAnEmptyStockOffersMore) {
    const StockCase& c = GetParam();
    Record(PLAIN_INDEX);
    SetStock(c.stock, 3, 3, 3);
    Level level = MagnetLevel();
    Build(level);
    gm->MagnetPowerUp(c.freeUse);
    EXPECT_EQ(gm->boosterImanQty, c.stockAfter);
    EXPECT_EQ(save->dadesLocals.boosterIman, c.stockAfter);
    EXPECT_EQ(SavedStocks(), std::to_string(c.stockAfter) + " 3 3 3 coins 200");
    EXPECT_EQ(gm->pencilAmountText->text, std::to_string(c.stockAfter));
    EXPECT_EQ(Bar().size(), c.offer ? 0u : 3u);
    EXPECT_EQ(TopPopup(), c.offer ? "imanpopup" : "");
    EXPECT_EQ(Paused(), c.offer);
}

INSTANTIATE_TEST_SUITE_P(Stocks, MagnetStock,
                         ::testing::Values(StockCase{2, false, 1, false}, StockCase{2, true, 2, false},
                                           StockCase{0, false, 0, true}, StockCase{0, true, 0, true}));

TEST_F(BoosterTest, MagnetWithNothingLeftToTakeStillCounts) {
    // Every apple already picked by hand: a drawn apple finds none in the play area.
    Level level = Normal({{"apple", 1}}, {{"marble", 1}});
    Build(level);
    for (int i = 0; i < 3; ++i) Pick("apple");
    Wait(0.6);
    ASSERT_TRUE(Bar().empty());
    ASSERT_EQ(CountInPlay("apple"), 0);
    gm->MagnetPowerUp(false);
    EXPECT_TRUE(Bar().empty());
    EXPECT_FALSE(gm->boosterBusy);
    EXPECT_EQ(gm->itemObjectives.size(), 3u) << "nothing removed";
    EXPECT_EQ(gm->boosterImanQty, 2);
}

}  // namespace
