// The content the game ships: it loads cleanly and keeps the promises the level scene, the
// tutorials and the players rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

#include "game/content/ContentLoader.h"

using namespace VornBase;

namespace {

// The environment variable, when set, wins over the folder compiled in, so the same test program
// can check another copy of the content.
std::string ContentDir() {
    const char* dir = std::getenv("TRINKET_CONTENT_DIR");
    return dir ? dir : TRINKET_SOURCE_CONTENT_DIR;
}

class ShippedContent : public ::testing::Test {
protected:
    // Loads both files once for the whole suite. Items come first because the levels are checked
    // against their names. Errors are kept rather than tested here, and LoadsWithoutProblems
    // reports them.
    static void SetUpTestSuite() {
        auto loadedItems = LoadItems(ContentDir() + "/items.json");
        itemError = loadedItems.Error();
        items = loadedItems.value;
        auto loadedLevels = LoadLevels(ContentDir() + "/levels.json", items);
        levelError = loadedLevels.Error();
        levels = loadedLevels.value;
    }

    static const ItemTemplateData& Item(const std::string& name) {
        // The reference points into the static list, which stays unchanged after set-up. An
        // unknown name throws, which GoogleTest reports as a failed test.
        for (const auto& item : items)
            if (item.name == name) return item;
        throw std::runtime_error("no item " + name);
    }

    // Extra triples per item group on a 9:16 screen, the common phone shape.
    static int ExtraTriples(const LevelData& level) { return level.levelItemGroups.size() > 4 ? 0 : 1; }

    // Group, letter and objective counts are in triples. A normal level with groups of 2 and 1 and
    // one objective of 2 gives 3*(2+1) + 3*(1+1) + 3*2 = 21 items.
    static int ItemsInPlay(const LevelData& level) {
        int n = 3 * int(level.levelLetters.size());
        for (const auto& g : level.levelItemGroups) n += 3 * (g.levelItemQty + ExtraTriples(level));
        if (level.levelType == LevelData::NORMAL)
            for (const auto& o : level.levelObjectives) n += 3 * o.levelItemQty;
        // Special items are counted singly, so there is no factor of three.
        for (const auto& s : level.specialItems) n += s.levelItemQty;
        return n;
    }

    // Picks a player cannot avoid: the goal's items (every item in a combo level).
    static int PicksNeeded(const LevelData& level) {
        switch (level.levelType) {
            case LevelData::LETTERS: return 3 * int(level.levelLetters.size());
            case LevelData::COMBO: return ItemsInPlay(level);
            default: {
                int n = 0;
                for (const auto& o : level.levelObjectives) n += 3 * o.levelItemQty;
                return n;
            }
        }
    }

    static inline ItemList items;
    static inline LevelList levels;
    static inline std::string itemError, levelError;
};

// Turns a hex colour into CIE Lab, where straight-line distance roughly follows how different two
// colours look. The sRGB curve is undone first, then the linear values go to XYZ relative to the
// white point and on to Lab. White comes out near (100, 0, 0) and black at (0, 0, 0).
std::array<double, 3> Lab(const std::string& hex) {
    std::array<float, 3> rgb{};
    EXPECT_TRUE(ParseHexColour(hex, rgb));
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    double r = linear(rgb[0]), g = linear(rgb[1]), b = linear(rgb[2]);
    double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // The straight piece near black replaces the cube root, which is too steep there; both give
    // about 0.207 where they meet.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double ColourDistance(const std::string& a, const std::string& b) {
    auto p = Lab(a), q = Lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// Hue in degrees, or a negative value for greys, whites and near-blacks.
double Hue(const std::string& hex) {
    std::array<float, 3> c{};
    EXPECT_TRUE(ParseHexColour(hex, c));
    float hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    // The brightness test comes first, so black never reaches the division by hi.
    if (hi < 0.25f || (hi - lo) / hi < 0.3f) return -1;
    float d = hi - lo, h;
    // The exact comparison is sound because hi is a copy of one of the channels.
    if (hi == c[0]) h = std::fmod((c[1] - c[2]) / d, 6.0f);
    else if (hi == c[1]) h = (c[2] - c[0]) / d + 2;
    else h = (c[0] - c[1]) / d + 4;
    // Reds that lean to blue give a negative h. For #ff0080 it is about -0.5, so -30 + 360 = 330
    // degrees.
    return std::fmod(h * 60 + 360, 360);
}

}  // namespace

TEST_F(ShippedContent, LoadsWithoutProblems) {
    EXPECT_EQ(itemError, "");
    EXPECT_EQ(levelError, "");
}

TEST_F(ShippedContent, HasTheItemKindsTheGameNeeds) {
    std::map<std::string, int> tags;
    std::set<std::string> letters;
    std::set<int> ordinaryIds, otherIds;
    for (const auto& item : items) {
        tags[item.tag]++;
        if (item.tag == "Letters") letters.insert(item.name);
        (item.tag == "Items" ? ordinaryIds : otherIds).insert(item.id);
    }
    EXPECT_GE(tags["Items"], 40);
    EXPECT_EQ(tags["Letters"], 26);
    // The set drops repeats, so a doubled letter would pass the count above but fail here.
    EXPECT_EQ(letters.size(), 26u) << "each letter A..Z once";
    EXPECT_EQ(tags["Hammer"], 1);
    for (int id : otherIds) EXPECT_EQ(ordinaryIds.count(id), 0u) << id;
}

TEST_F(ShippedContent, PickableItemsOfOneShapeHaveClearlyDifferentColours) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const auto &a = items[i], &b = items[j];
            // Letters share one shape and are told apart by their glyph, so colour need not
            // separate them.
            if (a.tag == "Letters" || b.tag == "Letters" || a.shape != b.shape) continue;
            // For scale, black and white are 100 apart.
            EXPECT_GE(ColourDistance(a.colour, b.colour), 50.0) << a.name << " and " << b.name << " look alike";
            double ha = Hue(a.colour), hb = Hue(b.colour);
            if (ha >= 0 && hb >= 0) {
                double gap = std::fabs(ha - hb);
                // Hue is a circle: 350 and 20 differ by 330 one way but by 30 the other, so the
                // smaller gap counts, and that pair would fail.
                EXPECT_GE(std::min(gap, 360 - gap), 40.0) << a.name << " and " << b.name << " differ only by a shade";
            }
        }
    }
}

TEST_F(ShippedContent, LevelsAreNumberedInOrder) {
    ASSERT_GE(levels.size(), 60u);
    for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i].levelNum, std::to_string(i + 1));
}

TEST_F(ShippedContent, TutorialLevelsAreSmallCalmNormalLevels) {
    ASSERT_GE(levels.size(), 9u);
    // Indexes start at 0, so these are levels 1, 2, 3, 6 and 9; the check above covers the
    // highest.
    for (std::size_t index : {0u, 1u, 2u, 5u, 8u}) {
        const LevelData& level = levels[index];
        EXPECT_EQ(level.levelType, LevelData::NORMAL) << "level " << level.levelNum;
        EXPECT_LE(level.levelObjectives.size(), 2u) << "level " << level.levelNum;
        EXPECT_LE(ItemsInPlay(level), 30) << "level " << level.levelNum;
        EXPECT_GE(level.secondsLevel, 90) << "level " << level.levelNum;
        EXPECT_TRUE(level.specialItems.empty()) << "level " << level.levelNum;
    }
}

TEST_F(ShippedContent, EraserTutorialLevelHasThreeItemsThatAreNoObjective) {
    // Its set-up puts non-objective items into the bar, never two equal ones in a row.
    const LevelData& level = levels[2];
    // Sets, so an item that appears in two groups counts once.
    std::set<std::string> objectives, others;
    for (const auto& o : level.levelObjectives) objectives.insert(o.levelItem);
    for (const auto& g : level.levelItemGroups)
        if (!objectives.count(g.levelItem)) others.insert(g.levelItem);
    EXPECT_GE(others.size(), 3u);
}

TEST_F(ShippedContent, MagnetTutorialLevelHasAnObjectiveToComplete) {
    const LevelData& level = levels[1];
    ASSERT_EQ(level.levelType, LevelData::NORMAL);
    ASSERT_FALSE(level.levelObjectives.empty());
    EXPECT_EQ(Item(level.levelObjectives[0].levelItem).tag, "Items");
}

TEST_F(ShippedContent, LettersAndComboLevelsComeRegularly) {
    // first is a level number from 1, hence the n - 1. The search stops at the last level, so a
    // window cut short by the end of the list must still contain the type.
    auto hasTypeIn = [&](int type, std::size_t first, std::size_t count) {
        for (std::size_t n = first; n < first + count && n <= levels.size(); ++n)
            if (levels[n - 1].levelType == type) return true;
        return false;
    };
    // Windows do not overlap: 5 to 14, 15 to 24 and so on.
    for (std::size_t n = 5; n <= levels.size(); n += 10)
        EXPECT_TRUE(hasTypeIn(LevelData::LETTERS, n, 10)) << "no letters level in levels " << n << ".." << n + 9;
    for (std::size_t n = 12; n <= levels.size(); n += 15)
        EXPECT_TRUE(hasTypeIn(LevelData::COMBO, n, 15)) << "no combo level in levels " << n << ".." << n + 14;
}

TEST_F(ShippedContent, LevelsGrowGentlyToAFewHundredItems) {
    int largest = 0;
    for (const auto& level : levels) largest = std::max(largest, ItemsInPlay(level));
    EXPECT_GE(largest, 150);
    EXPECT_LE(largest, 250);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_LE(ItemsInPlay(levels[i]), 60) << "level " << levels[i].levelNum;

    // Breathers are fine, but each ten levels are bigger on average than the ten before.
    double previous = 0;
    // Only full tens are compared; levels left over at the end are not averaged.
    for (std::size_t start = 0; start + 10 <= levels.size(); start += 10) {
        double sum = 0;
        for (std::size_t i = start; i < start + 10; ++i) sum += ItemsInPlay(levels[i]);
        EXPECT_GT(sum / 10, previous) << "levels " << start + 1 << ".." << start + 10;
        previous = sum / 10;
    }
}

TEST_F(ShippedContent, TimersAreGenerousEarlyAndStarsNeedAPace) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const LevelData& level = levels[i];
        // Cannot be zero for levels that loaded, since the loader demands objectives, a word or
        // groups, depending on the type.
        double picks = PicksNeeded(level);
        double secondsPerPick = level.secondsLevel / picks;
        // In the first ten levels, 24 picks need at least 120 seconds; later 48 are enough.
        EXPECT_GE(secondsPerPick, i < 10 ? 5.0 : 2.0) << "level " << level.levelNum << " is too short";
        // Three stars: done within the first part of the time, at a quick but human pace.
        double threeStarWindow = level.secondsLevel - level.secondsFor3Stars;
        // The star fields are seconds left on the clock. With 120, 80 and 40 the windows are 40
        // and 80 seconds: 40 is under 0.6 * 120 = 72, and 80 is over 1.3 * 40 = 52.
        double twoStarWindow = level.secondsLevel - level.seconsFor2Stars;
        EXPECT_GE(threeStarWindow, picks * 0.75) << "level " << level.levelNum << ": 3 stars out of reach";
        EXPECT_LE(threeStarWindow, level.secondsLevel * 0.6) << "level " << level.levelNum << ": 3 stars too easy";
        EXPECT_GE(twoStarWindow, threeStarWindow * 1.3) << "level " << level.levelNum;
    }
    // Compares just the last level with the first, so the levels between may vary.
    EXPECT_LT(double(levels.back().secondsLevel) / PicksNeeded(levels.back()),
              double(levels.front().secondsLevel) / PicksNeeded(levels.front()))
        << "later levels allow less time per item";
}
