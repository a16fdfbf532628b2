// The generator's draws over many seeded levels: what the tables allow, how often, and the
// redraw rules that keep objectives apart. Items are plain names here; the scene uses templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/content/LevelData.h"
#include "game/levelgen/LevelGenerator.h"

using namespace VornBase;

namespace {

using Pool = std::vector<std::string>;

// Appends the index to the prefix, so Names("obj", 3) gives obj0, obj1 and obj2. The names within
// one call are distinct, and two calls with the same prefix give overlapping pools, which the
// tests use to make fillers collide with objectives.
Pool Names(const std::string& prefix, int n) {
    Pool pool;
    for (int i = 0; i < n; ++i) pool.push_back(prefix + std::to_string(i));
    return pool;
}

// Counts entries, not copies: an item that fills two groups counts as 2 whatever their
// levelItemQty.
int Count(const std::vector<LevelGroupData>& entries, const std::string& item) {
    return int(std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.levelItem == item; }));
}

// Drops the repeats that give a table its weights, leaving only which values can be drawn.
std::set<int> Values(const std::vector<int>& table) { return {table.begin(), table.end()}; }

// One big seeded sample shared by the distribution checks.
class GeneratedLevels : public ::testing::Test {
protected:
    // The standard error of a share over 20000 levels is at most sqrt(0.25 / 20000), about 0.0035,
    // so the 0.01 tolerance used below is nearly three times that. A much smaller sample would
    // need a wider tolerance.
    static constexpr int LEVELS = 20000;

    // GoogleTest runs this once for the suite, not per test, so the tests share one sample and
    // must only read it. Seeding before the first draw makes the sample the same on every run.
    static void SetUpTestSuite() {
        engine::Random::InitState(20240611u);
        objectivePool = Names("obj", 12);
        // The same twelve names as the objective pool, so a group can draw an objective's item.
        // The ten "fill" names added next can never be objectives, which leaves the group redraws
        // something to land on.
        gamePool = Names("obj", 12);
        for (auto& extra : Names("fill", 10)) gamePool.push_back(extra);
        // An empty string means the pools are accepted. A refusal ends the setup here, before any
        // level is drawn.
        ASSERT_EQ(generator.CheckRandomPools(objectivePool, gamePool), "");
        for (int i = 0; i < LEVELS; ++i) levels.push_back(generator.RandomLevel<LevelData>(objectivePool, gamePool));
    }

    static inline LevelGenerator generator;
    static inline Pool objectivePool, gamePool;
    static inline std::vector<LevelData> levels;
};

TEST_F(GeneratedLevels, CardCountsFollowTheirTableWeights) {
    std::map<int, int> seen;
    for (const auto& level : levels) ++seen[int(level.levelObjectives.size())];
    std::map<int, int> weight;
    for (int c : generator.cardsNumDist) ++weight[c];
    // This has to come before the loop, because seen[cards] inserts a zero entry for a count that
    // was never drawn and would change the size.
    ASSERT_EQ(seen.size(), weight.size()) << "a card count outside the table, or one never drawn";
    for (auto [cards, w] : weight) {
        // Repeats in the table are the weights: a count listed 3 times among 20 entries would be
        // expected in 0.15 of the levels.
        double expected = double(w) / double(generator.cardsNumDist.size());
        double actual = double(seen[cards]) / LEVELS;
        EXPECT_NEAR(actual, expected, 0.01) << cards << " cards";
    }
}

TEST_F(GeneratedLevels, ObjectiveQuantitiesAreRowsOfTheTableForThatManyCards) {
    std::map<int, std::set<std::vector<int>>> rowsSeen;
    for (const auto& level : levels) {
        // Quantities are kept in objective order, so a whole row is compared with the table and
        // not just its individual numbers.
        std::vector<int> row;
        for (const auto& o : level.levelObjectives) row.push_back(o.levelItemQty);
        rowsSeen[int(row.size())].insert(row);
    }
    for (int cards = 1; cards <= 6; ++cards) {
        const auto& table = generator.CardsTable(cards);
        std::set<std::vector<int>> allowed(table.begin(), table.end());
        // Equality works both ways: a drawn row missing from the table fails, and so does a table
        // row that never came up in the sample.
        EXPECT_EQ(rowsSeen[cards], allowed) << cards << " cards";
    }
    for (const auto& level : levels)
        if (level.levelObjectives.size() == 1) {
            // Pins the value itself, since the comparison above would follow the table if its
            // one-card row were edited.
            ASSERT_EQ(level.levelObjectives[0].levelItemQty, 6);
        }
}

TEST_F(GeneratedLevels, GroupCountsAndQuantitiesStayInTheirRanges) {
    std::set<int> counts;
    std::map<bool, std::set<int>> quantities;  // keyed by "9 or 10 groups"
    for (const auto& level : levels) {
        int g = int(level.levelItemGroups.size());
        counts.insert(g);
        // The key is true from 9 groups up. Those levels may only use quantities 6 and 7, while
        // smaller ones go up to 9.
        for (const auto& group : level.levelItemGroups) quantities[g >= 9].insert(group.levelItemQty);
    }
    EXPECT_EQ(counts, Values(generator.groupsNumDist));
    EXPECT_EQ(quantities[false], (std::set<int>{6, 7, 8, 9}));
    EXPECT_EQ(quantities[true], (std::set<int>{6, 7}));
}

TEST_F(GeneratedLevels, TimesComeFromTheTablesAndLeaveRoomForTheStars) {
    std::set<int> fewItems, manyItems;
    for (const auto& level : levels) {
        int n = LevelGenerator::ItemTotal(level);
        (n <= 190 ? fewItems : manyItems).insert(level.secondsLevel);
        // d3 is the time cut from the full level for three stars, d2 the further cut for two. Each
        // cut's range depends on the time it is taken from, so d2 is judged by secondsFor3Stars
        // and not by secondsLevel.
        int d3 = level.secondsLevel - level.secondsFor3Stars;
        int d2 = level.secondsFor3Stars - level.seconsFor2Stars;
        if (level.secondsLevel >= 180) ASSERT_TRUE(d3 >= 60 && d3 < 100) << d3;
        else ASSERT_TRUE(d3 >= 30 && d3 < 60) << d3;
        if (level.secondsFor3Stars >= 90) ASSERT_TRUE(d2 >= 30 && d2 < 60) << d2;
        else ASSERT_TRUE(d2 >= 15 && d2 < 35) << d2;
        // The two-star time must stay positive after both cuts. From 150 seconds the largest cuts
        // give 150 - 59 = 91, then 91 - 59 = 32; from 180 they give 180 - 99 = 81, then 81 - 34 =
        // 47.
        ASSERT_GE(level.seconsFor2Stars, 1);
    }
    EXPECT_EQ(fewItems, Values(generator.secondsDistA));
    EXPECT_EQ(manyItems, Values(generator.secondsDistB));
}

// A drawn level carries only groups, objectives and times; the label, letters and special items
// stay empty.
TEST_F(GeneratedLevels, AreNormalLevelsWithoutLabelLettersOrSpecials) {
    for (const auto& level : levels) {
        ASSERT_EQ(level.levelType, LevelData::NORMAL);
        ASSERT_TRUE(level.levelNum.empty());
        ASSERT_TRUE(level.levelLetters.empty());
        ASSERT_TRUE(level.specialItems.empty());
    }
}

TEST_F(GeneratedLevels, ObjectivesDifferAndNoObjectiveItemFillsTwoGroups) {
    // These flags keep the limit below from passing for the wrong reason: a generator that kept
    // objective items out of groups altogether would also satisfy "at most one group".
    bool objectiveItemInAGroup = false, fillerRepeated = false;
    for (const auto& level : levels) {
        std::set<std::string> objectives;
        for (const auto& o : level.levelObjectives) objectives.insert(o.levelItem);
        // The set merges repeated names, so equal sizes mean that no two objectives of the level
        // share an item.
        ASSERT_EQ(objectives.size(), level.levelObjectives.size());
        for (const auto& item : objectives) {
            int groups = Count(level.levelItemGroups, item);
            ASSERT_LE(groups, 1) << item << " is an objective and fills " << groups << " groups";
            objectiveItemInAGroup = objectiveItemInAGroup || groups == 1;
        }
        for (const auto& g : level.levelItemGroups)
            fillerRepeated = fillerRepeated || (!objectives.count(g.levelItem) && Count(level.levelItemGroups, g.levelItem) > 1);
    }
    // Both are allowed, and with these pools both happen.
    EXPECT_TRUE(objectiveItemInAGroup);
    EXPECT_TRUE(fillerRepeated);
}

TEST(LevelDraws, SixCardsFromSixItemsUseEachOnce) {
    LevelGenerator gen;
    // Six cards from exactly six items is the tightest case: after five objectives only one item
    // is left for the last, so any repeat must be redrawn until that one comes up.
    gen.cardsNumDist = {6};
    Pool six = Names("obj", 6), game = {"obj0", "filler"};
    ASSERT_EQ(gen.CheckRandomPools(six, game), "");
    engine::Random::InitState(3);
    for (int i = 0; i < 300; ++i) {
        auto level = gen.RandomLevel<LevelData>(six, game);
        std::set<std::string> items;
        for (const auto& o : level.levelObjectives) items.insert(o.levelItem);
        ASSERT_EQ(items, std::set<std::string>(six.begin(), six.end()));
        // "obj0" is an objective in every level: at most its first group may stand.
        ASSERT_LE(Count(level.levelItemGroups, "obj0"), 1);
        // Only "filler" can replace a refused second "obj0", so a level with 5 groups must hold it
        // 4 or 5 times.
        ASSERT_GE(Count(level.levelItemGroups, "filler"), int(level.levelItemGroups.size()) - 1);
    }
}

TEST(LevelDraws, SecondsTableSwitchesAbove190Items) {
    LevelGenerator gen;
    struct Case {
        int items;
        const std::vector<int>* table;
    };
    for (Case c : {Case{0, &gen.secondsDistA}, Case{190, &gen.secondsDistA}, Case{193, &gen.secondsDistB},
                   Case{400, &gen.secondsDistB}}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            engine::Random::InitState(seed);
            // Predicts the table index by making the same draw first. Seeding again rewinds the
            // generator, so DrawSecondsLevel must take its index from its first draw over 0 to 16;
            // an extra draw before it would break the match.
            int i = engine::Random::Range(0, 16);
            engine::Random::InitState(seed);
            ASSERT_EQ(gen.DrawSecondsLevel(c.items), (*c.table)[std::size_t(i)]) << c.items << " items, seed " << seed;
        }
    }
}

TEST(LevelDraws, StarCutsChangeRangeAtTheirThresholds) {
    struct Case {
        // Both cut functions take the time they cut from and return the seconds to take off, so
        // one table can drive them through a plain function pointer.
        int (*draw)(int);
        int given;
        int lowest, highest;
    };
    const Case cases[] = {
        {LevelGenerator::DrawThreeStarCut, 240, 60, 99}, {LevelGenerator::DrawThreeStarCut, 180, 60, 99},
        {LevelGenerator::DrawThreeStarCut, 179, 30, 59}, {LevelGenerator::DrawThreeStarCut, 150, 30, 59},
        {LevelGenerator::DrawTwoStarCut, 90, 30, 59},    {LevelGenerator::DrawTwoStarCut, 89, 15, 34},
    };
    engine::Random::InitState(11);
    for (const auto& c : cases) {
        std::set<int> seen;
        // No range here has more than 40 values, so 3000 draws make missing one practically
        // impossible.
        for (int i = 0; i < 3000; ++i) seen.insert(c.draw(c.given));
        EXPECT_EQ(*seen.begin(), c.lowest) << c.given;
        EXPECT_EQ(*seen.rbegin(), c.highest) << c.given;
        // With both ends fixed, the count proves there are no gaps: 60 to 99 must give 99 - 60 + 1
        // = 40 different cuts.
        EXPECT_EQ(int(seen.size()), c.highest - c.lowest + 1) << c.given;
    }
}

TEST(LevelDraws, ItemTotalCountsGroupsAndObjectivesInTriples) {
    LevelData level;
    level.levelItemGroups = {{"a", 9, false}, {"b", 7, false}};
    level.levelObjectives = {{"c", 5, false}, {"d", 10, false}, {"e", 32, false}};
    level.specialItems = {{"f", 3, false}};  // single copies, placed apart
    // 9 + 7 + 5 + 10 + 32 is 63, and three copies of each make 189. The special item's 3 must not
    // be added.
    EXPECT_EQ(LevelGenerator::ItemTotal(level), 3 * 63);
}

TEST(LevelDraws, PoolsTooSmallForTheRedrawsAreRefused) {
    LevelGenerator gen;
    struct Case {
        const char* what;
        Pool objectives, game;
        const char* mentions;  // "" when accepted
    };
    // Pools are judged by distinct names. A level has at most six objectives, so seven distinct
    // fillers always leave one that is not an objective, even when all seven could be. With only
    // six such fillers, one level could use up all of them, so that pool is refused.
    const Case cases[] = {
        {"enough items and an outsider", Names("o", 6), {"o0", "x"}, ""},
        {"seven distinct fillers, all objective items", Names("o", 7), Names("o", 7), ""},
        {"five objective items", Names("o", 5), {"x"}, "add 1 more"},
        {"six entries but five distinct", {"o0", "o1", "o2", "o3", "o4", "o4"}, {"x"}, "holds 5 distinct"},
        {"every filler can be an objective", Names("o", 8), Names("o", 6), "itemsInGame has no item that is never an objective"},
        {"no fillers", Names("o", 6), {}, "itemsInGame"},
        {"an empty entry", Names("o", 6), {"x", ""}, "itemsInGame[1] is empty"},
    };
    for (const auto& c : cases) {
        std::string refused = gen.CheckRandomPools(c.objectives, c.game);
        // Accepted pools need their own branch, because searching for an empty string succeeds in
        // any text and would let a refusal pass.
        if (std::string(c.mentions).empty())
            EXPECT_EQ(refused, "") << c.what;
        else
            EXPECT_NE(refused.find(c.mentions), std::string::npos) << c.what << ": " << refused;
    }
}

TEST(LevelDraws, BrokenTablesAreRefusedBeforeAnyDraw) {
    LevelGenerator gen;
    // Breaks three tables in different ways: a three-card row with two quantities, a card count
    // above six, and an empty table. One call must report all three, not stop at the first.
    gen.cards3dist[2] = {4, 4};
    gen.cardsNumDist.push_back(7);
    gen.secondsDistB.clear();
    std::string refused = gen.CheckRandomPools(Names("o", 6), Pool{"x"});
    EXPECT_NE(refused.find("cards3dist row 2"), std::string::npos) << refused;
    EXPECT_NE(refused.find("cardsNumDist holds 7"), std::string::npos) << refused;
    EXPECT_NE(refused.find("secondsDistB is empty"), std::string::npos) << refused;
}

// A hand-made level: objectives (keep, marked), groups (keep, marked, quantity to draw).
LevelData HandMade() {
    LevelData level;
    level.levelNum = "hand";
    level.secondsLevel = 150;
    level.secondsFor3Stars = 100;
    level.seconsFor2Stars = 60;
    level.levelObjectives = {{"kept", 4, false}, {"marked", 2, true}};
    // "gzero" has no mark but a quantity of 0, so redrawing an item and drawing a missing quantity
    // can be told apart.
    level.levelItemGroups = {{"gkept", 7, false}, {"gmarked", 5, true}, {"gzero", 0, false}};
    return level;
}

TEST(ManualReroll, FlagsAndMarksChooseWhatIsDrawnAgain) {
    const Pool pool = {"p0", "p1", "p2"};
    // The pool shares no name with HandMade, so finding an entry's item in the pool proves it was
    // redrawn.
    auto fromPool = [&](const std::string& item) { return std::find(pool.begin(), pool.end(), item) != pool.end(); };
    struct Case {
        bool newObjectives, newGroups;
        std::vector<bool> objectiveRedrawn, groupRedrawn;
    };
    // A marked entry is redrawn in every case; a flag adds the unmarked entries of its own list
    // and leaves the other list alone.
    const Case cases[] = {
        {false, false, {false, true}, {false, true, false}},
        {true, false, {true, true}, {false, true, false}},
        {false, true, {false, true}, {true, true, true}},
        {true, true, {true, true}, {true, true, true}},
    };
    engine::Random::InitState(5);
    for (const auto& c : cases) {
        LevelData level = HandMade();
        const LevelData before = level;
        ASSERT_EQ(LevelGenerator().CheckManualPool(level, pool, c.newObjectives, c.newGroups), "");
        LevelGenerator::RerollLevel(level, pool, c.newObjectives, c.newGroups);
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& o = level.levelObjectives[i];
            EXPECT_EQ(fromPool(o.levelItem), c.objectiveRedrawn[i]) << "objective " << i;
            if (!c.objectiveRedrawn[i]) {
                EXPECT_EQ(o.levelItem, before.levelObjectives[i].levelItem);
            }
            // Only the item of an objective is redrawn. Its quantity stays, and the mark is
            // cleared whether or not it was set.
            EXPECT_EQ(o.levelItemQty, before.levelObjectives[i].levelItemQty);
            EXPECT_FALSE(o.change);
        }
        for (std::size_t j = 0; j < 3; ++j) {
            const auto& g = level.levelItemGroups[j];
            EXPECT_EQ(fromPool(g.levelItem), c.groupRedrawn[j]) << "group " << j;
            if (!c.groupRedrawn[j]) {
                EXPECT_EQ(g.levelItem, before.levelItemGroups[j].levelItem);
            }
            EXPECT_FALSE(g.change);
        }
        EXPECT_EQ(level.levelItemGroups[0].levelItemQty, 7);
        EXPECT_EQ(level.levelItemGroups[1].levelItemQty, 5);
        // Holds in all four cases: a quantity of 0 becomes 3, 4 or 5 even when the group keeps its
        // item. The quantities 7 and 5 above are not 0, so they survive a redraw.
        EXPECT_TRUE(level.levelItemGroups[2].levelItemQty >= 3 && level.levelItemGroups[2].levelItemQty < 6);
        EXPECT_EQ(level.secondsLevel, 150);
        EXPECT_EQ(level.levelNum, "hand");
    }
}

TEST(ManualReroll, ASecondRerollWithoutFlagsChangesNothing) {
    const Pool pool = {"p0", "p1", "p2", "p3"};
    engine::Random::InitState(8);
    LevelData level = HandMade();
    LevelGenerator::RerollLevel(level, pool, false, false);
    // The first pass clears the marks and fills the zero quantity, so the second has nothing left
    // to draw. If "gzero" became 4, it must still be 4 afterwards.
    const LevelData once = level;
    LevelGenerator::RerollLevel(level, pool, false, false);
    for (std::size_t i = 0; i < level.levelObjectives.size(); ++i)
        EXPECT_EQ(level.levelObjectives[i].levelItem, once.levelObjectives[i].levelItem);
    for (std::size_t j = 0; j < level.levelItemGroups.size(); ++j) {
        EXPECT_EQ(level.levelItemGroups[j].levelItem, once.levelItemGroups[j].levelItem);
        EXPECT_EQ(level.levelItemGroups[j].levelItemQty, once.levelItemGroups[j].levelItemQty);
    }
}

TEST(ManualReroll, AnEmptyPoolIsRefusedOnlyWhenSomethingMustBeDrawn) {
    LevelGenerator gen;
    LevelData marked = HandMade();
    EXPECT_NE(gen.CheckManualPool(marked, Pool{}, false, false), "");
    LevelData unmarked = HandMade();
    unmarked.levelObjectives[1].change = false;
    unmarked.levelItemGroups[1].change = false;
    // The zero-quantity group is still there, but drawing a quantity needs no item, so an empty
    // pool is accepted. Asking for new groups does need items and is refused.
    EXPECT_EQ(gen.CheckManualPool(unmarked, Pool{}, false, false), "");
    EXPECT_NE(gen.CheckManualPool(unmarked, Pool{}, false, true), "");
}

}  // namespace
