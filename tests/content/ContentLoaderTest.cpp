// Broken content must be reported with the file, the entry and what is wrong, and must load
// nothing at all.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "game/content/ContentLoader.h"

using namespace VornBase;
using nlohmann::json;

namespace {

// The parsers are handed text, not a path; these names go in beside it and come back at the start
// of the expected messages.
const char* ITEMS_FILE = "content/items.json";
const char* LEVELS_FILE = "content/levels.json";

// The order matters, because the broken-item cases edit entries by index: 4 is the letter A and 7
// the only hammer. The letters are just A, C and T, enough to spell CAT, which leaves X free to
// serve as an unknown letter. Only the apple has a second colour.
json FixtureItems() {
    return json::parse(R"([
        {"id": 1, "name": "apple", "tag": "Items", "shape": "sphere", "colour": "#e53935", "colour2": "#43a047", "smallSize": 0.5},
        {"id": 2, "name": "banana", "tag": "Items", "shape": "crescent", "colour": "#ffe135", "smallSize": 0.55},
        {"id": 3, "name": "die", "tag": "Items", "shape": "box", "colour": "#fafafa", "smallSize": 0.45},
        {"id": 90, "name": "golden egg", "tag": "Special", "shape": "egg", "colour": "#ffd600", "smallSize": 0.5},
        {"id": 101, "name": "A", "tag": "Letters", "shape": "letter", "colour": "#ff7043", "smallSize": 0.5},
        {"id": 103, "name": "C", "tag": "Letters", "shape": "letter", "colour": "#ff7043", "smallSize": 0.5},
        {"id": 120, "name": "T", "tag": "Letters", "shape": "letter", "colour": "#ff7043", "smallSize": 0.5},
        {"id": 200, "name": "hammer", "tag": "Hammer", "shape": "hammer", "colour": "#8d6e63", "smallSize": 0.55}
    ])");
}

// Uses EXPECT because the ASSERT macros need a function that returns void. A failure is recorded
// and the list is still returned to the caller.
ItemList LoadedFixtureItems() {
    auto result = ParseItems(FixtureItems().dump(), ITEMS_FILE);
    EXPECT_TRUE(result.Ok()) << result.Error();
    return result.value;
}

// A level that keeps the rules, with times in falling order, 120 over 80 over 40, so that a case
// can break one limit with one edit. The objective leaves out "change" on purpose, so the default
// can be tested. The key seconsFor2Stars is spelt as the loader reads it; the other spelling is
// refused as an unknown field.
json NormalLevel(int number) {
    // nlohmann reads a brace list of pairs that start with a string as an object. The lists of
    // items are therefore wrapped in json::array, which also gives an empty list where bare braces
    // would give null.
    return {{"levelNum", std::to_string(number)},
            {"secondsLevel", 120},
            {"secondsFor3Stars", 80},
            {"seconsFor2Stars", 40},
            {"levelType", 0},
            {"levelItemGroups",
             json::array({{{"levelItem", "apple"}, {"levelItemQty", 2}, {"change", false}},
                          {{"levelItem", "banana"}, {"levelItemQty", 1}, {"change", true}}})},
            {"levelObjectives", json::array({{{"levelItem", "die"}, {"levelItemQty", 2}}})},
            {"levelLetters", json::array()},
            {"specialItems", json::array()}};
}

// Seven sound levels; the cases break the seventh, so messages read "level 7 (index 6)".
json SevenLevels() {
    json levels = json::array();
    for (int n = 1; n <= 7; ++n) levels.push_back(NormalLevel(n));
    return levels;
}

// One fault and the message it must produce. breakIt gets a single level in the level test but the
// whole item array in the item test. The message is searched for as a part of the error text, so a
// case may leave out the file name and the entry.
struct BrokenCase {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* message;
};

}  // namespace

TEST(LevelLoader, ReadsSoundLevelsFieldForField) {
    auto result = ParseLevels(SevenLevels().dump(), LEVELS_FILE, LoadedFixtureItems());
    ASSERT_TRUE(result.Ok()) << result.Error();
    // Stops here on a wrong count, since the next line reads index 6.
    ASSERT_EQ(result.value.size(), 7u);
    const LevelData& level = result.value[6];
    EXPECT_EQ(level.levelNum, "7");
    EXPECT_EQ(level.secondsLevel, 120);
    EXPECT_EQ(level.secondsFor3Stars, 80);
    EXPECT_EQ(level.seconsFor2Stars, 40);
    EXPECT_EQ(level.levelType, LevelData::NORMAL);
    ASSERT_EQ(level.levelItemGroups.size(), 2u);
    // The second group is the one checked because its change is true; a loader that ignored the
    // field and kept the default would fail here.
    EXPECT_EQ(level.levelItemGroups[1].levelItem, "banana");
    EXPECT_EQ(level.levelItemGroups[1].levelItemQty, 1);
    EXPECT_TRUE(level.levelItemGroups[1].change);
    ASSERT_EQ(level.levelObjectives.size(), 1u);
    EXPECT_FALSE(level.levelObjectives[0].change) << "change defaults to false";
}

// Runs each fault through the same steps: take a fresh sound file, break its seventh level, parse,
// and look for the message. Several cases sit right at a limit, such as 120 against 120, to pin
// down whether the limit itself is allowed.
TEST(LevelLoader, ReportsBrokenLevelsByFileAndEntry) {
    const std::vector<BrokenCase> cases = {
        {"misspelt item",
         [](json& l) { l["levelItemGroups"][1]["levelItem"] = "bananna"; },
         "content/levels.json: level 7 (index 6): levelItemGroups[1] names unknown item \"bananna\" (did you mean "
         "\"banana\"?)"},
        {"type out of range", [](json& l) { l["levelType"] = 5; },
         "level 7 (index 6): levelType 5 is not one of 0 (normal), 1 (letters), 2 (combo)"},
        {"type of the wrong kind", [](json& l) { l["levelType"] = "combo"; },
         "level 7 (index 6): levelType must be a whole number, not a string"},
        {"fractional seconds", [](json& l) { l["secondsLevel"] = 90.5; },
         "secondsLevel must be a whole number, not a number with a fraction"},
        {"3-star threshold at the limit", [](json& l) { l["secondsFor3Stars"] = 120; },
         "secondsFor3Stars (120) must be below secondsLevel (120)"},
        {"2-star threshold above 3-star", [](json& l) { l["seconsFor2Stars"] = 90; },
         "seconsFor2Stars (90) must be below secondsFor3Stars (80)"},
        {"2-star threshold zero", [](json& l) { l["seconsFor2Stars"] = 0; }, "seconsFor2Stars must be 1 or more"},
        {"no objectives", [](json& l) { l["levelObjectives"] = json::array(); },
         "a normal level needs 1 to 6 levelObjectives, not 0"},
        {"seven objectives",
         [](json& l) {
             // Six more on top of the one in NormalLevel make seven, one above the limit. The
             // added ones also repeat "apple", which does no harm, because the test only asks that
             // the count message be part of the error.
             for (int k = 0; k < 6; ++k) l["levelObjectives"].push_back({{"levelItem", "apple"}, {"levelItemQty", 1}});
         },
         "a normal level needs 1 to 6 levelObjectives, not 7"},
        {"repeated objective",
         [](json& l) { l["levelObjectives"].push_back({{"levelItem", "die"}, {"levelItemQty", 1}}); },
         "levelObjectives[1] repeats \"die\""},
        {"zero quantity", [](json& l) { l["levelItemGroups"][0]["levelItemQty"] = 0; },
         "levelItemGroups[0] levelItemQty must be 1 or more, not 0"},
        {"negative quantity", [](json& l) { l["levelObjectives"][0]["levelItemQty"] = -2; },
         "levelObjectives[0] levelItemQty must be 1 or more, not -2"},
        {"misspelt field name",
         [](json& l) {
             // Moves the value to the other spelling. This leaves one unknown and one missing
             // field, and the case looks for the message about the unknown one.
             l["secondsFor2Stars"] = l["seconsFor2Stars"];
             l.erase("seconsFor2Stars");
         },
         "unknown field \"secondsFor2Stars\" (did you mean \"seconsFor2Stars\"?)"},
        {"missing array", [](json& l) { l.erase("specialItems"); }, "missing field \"specialItems\""},
        {"entry not an object", [](json& l) { l["levelItemGroups"][0] = "apple"; },
         "levelItemGroups[0] must be an object, not a string"},
        {"letter as filler",
         [](json& l) { l["levelItemGroups"][0]["levelItem"] = "A"; },
         "levelItemGroups[0] names the letter \"A\"; letters belong in levelLetters"},
        {"hammer as special item",
         [](json& l) { l["specialItems"].push_back({{"levelItem", "hammer"}, {"levelItemQty", 1}}); },
         "specialItems[0] names the hammer"},
        {"special items that cannot all leave",
         [](json& l) { l["specialItems"].push_back({{"levelItem", "golden egg"}, {"levelItemQty", 4}}); },
         "specialItems[0] makes 4 \"golden egg\" in all; items leave only in threes, so 1 would stay behind"},
        {"unknown letter",
         [](json& l) {
             // Type 1 is a letters level. Its objectives are cleared, as in the letters level that
             // passes further down, so that the word is what is wrong.
             l["levelType"] = 1;
             l["levelObjectives"] = json::array();
             // C and A are in the fixture and X is not, so the message must point at index 2.
             l["levelLetters"] = {"C", "A", "X"};
         },
         "levelLetters[2] \"X\" is not a letter item"},
        {"word longer than the letter row",
         [](json& l) {
             l["levelType"] = 1;
             l["levelObjectives"] = json::array();
             // Ten letters, one more than the row holds. All of them are known letter items, so
             // length is the only fault in the word.
             l["levelLetters"] = {"C", "A", "T", "C", "A", "T", "C", "A", "T", "A"};
         },
         "the word has 10 letters; the letter row has 9 slots"},
        {"letters level without a word",
         [](json& l) {
             // The word is missing because NormalLevel leaves levelLetters as an empty list.
             l["levelType"] = 1;
             l["levelObjectives"] = json::array();
         },
         "a letters level needs a word in levelLetters"},
        {"word in a normal level", [](json& l) { l["levelLetters"] = {"C", "A", "T"}; },
         "levelLetters is only read in letters levels"},
        {"combo with more objectives than groups",
         [](json& l) {
             l["levelType"] = 2;
             // Together with the die this makes three different objectives against two groups, so
             // the rule on repeats stays out of the way.
             l["levelObjectives"].push_back({{"levelItem", "apple"}, {"levelItemQty", 1}});
             l["levelObjectives"].push_back({{"levelItem", "banana"}, {"levelItemQty", 1}});
         },
         "a combo level may not have more levelObjectives (3) than levelItemGroups (2)"},
        {"combo with nothing to clear",
         [](json& l) {
             l["levelType"] = 2;
             l["levelItemGroups"] = json::array();
             // Cleared too, because one objective left over against zero groups would also break
             // the rule that objectives may not outnumber groups.
             l["levelObjectives"] = json::array();
         },
         "a combo level needs levelItemGroups to clear"},
    };
    // Parsed once for the whole table, since the cases change only levels.
    const ItemList items = LoadedFixtureItems();
    for (const auto& c : cases) {
        // Built anew for each case, so that one fault cannot leak into the next.
        json levels = SevenLevels();
        // Edits the seventh entry in place. The other six stay sound, which gives the check for an
        // empty result its meaning: one bad level must drop the good ones as well.
        c.breakIt(levels[6]);
        auto result = ParseLevels(levels.dump(), LEVELS_FILE, items);
        // EXPECT lets the remaining cases run after a failure, and c.what tells which case it was.
        EXPECT_FALSE(result.Ok()) << c.what;
        EXPECT_NE(result.Error().find(c.message), std::string::npos)
            << c.what << "\n  expected: " << c.message << "\n  got: " << result.Error();
        EXPECT_TRUE(result.value.empty()) << c.what << ": a broken file loads no levels";
    }
}

// The counterpart to the broken cases: values that lie exactly on the allowed side of the limits
// must load, so a rule that is made too strict shows up here.
TEST(LevelLoader, ComboAndLettersLevelsThatKeepTheRulesPass) {
    json levels = SevenLevels();
    levels[5]["levelType"] = 1;
    levels[5]["levelObjectives"] = json::array();
    // Nine letters fill the nine slots exactly.
    levels[5]["levelLetters"] = {"C", "A", "T", "T", "A", "C", "C", "A", "T"};  // repeats are fine
    levels[6]["levelType"] = 2;
    // Two objectives against two groups: equal numbers are allowed in a combo level, only more are
    // refused.
    levels[6]["levelObjectives"].push_back({{"levelItem", "banana"}, {"levelItemQty", 1}});
    // Three golden eggs leave together as one triple, while the broken case with four leaves one
    // behind.
    levels[6]["specialItems"].push_back({{"levelItem", "golden egg"}, {"levelItemQty", 3}});
    auto result = ParseLevels(levels.dump(), LEVELS_FILE, LoadedFixtureItems());
    EXPECT_TRUE(result.Ok()) << result.Error();
}

// Breaks two levels in different ways. Exactly two errors are expected, in file order, so the
// loader must carry on after the first fault and must not add follow-on messages for the same
// entry.
TEST(LevelLoader, ReportsEveryBrokenLevelNotOnlyTheFirst) {
    json levels = SevenLevels();
    levels[1]["levelType"] = 9;
    levels[4]["levelObjectives"][0]["levelItem"] = "pear";
    auto result = ParseLevels(levels.dump(), LEVELS_FILE, LoadedFixtureItems());
    ASSERT_EQ(result.errors.size(), 2u) << result.Error();
    EXPECT_NE(result.errors[0].find("level 2 (index 1)"), std::string::npos);
    EXPECT_NE(result.errors[1].find("level 5 (index 4): levelObjectives[0] names unknown item \"pear\""),
              std::string::npos);
}

TEST(LevelLoader, BadJsonSaysWhereItBroke) {
    // The doubled comma stands on the third line of the text, which is the line the message must
    // name.
    const std::string text = "[\n  {\"levelNum\": \"1\",\n   \"secondsLevel\": 90,,\n  }\n]\n";
    auto result = ParseLevels(text, LEVELS_FILE, LoadedFixtureItems());
    ASSERT_FALSE(result.Ok());
    // rfind with position 0 can only match at the very start, so this is a "starts with" test. The
    // column number is left open.
    EXPECT_EQ(result.Error().rfind("content/levels.json: parse error at line 3, column", 0), 0u) << result.Error();
}

// These faults concern the file as a whole, or an entry that is no level at all. The entry 3 has
// no levelNum to quote, so its message gives just the index.
TEST(LevelLoader, RejectsFilesThatAreNotALevelList) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{}", "content/levels.json: must hold an array of levels, not an object"},
        {"[]", "content/levels.json: holds no levels"},
        {"[3]", "content/levels.json: level (index 0): must be an object, not a whole number"},
        {"", "content/levels.json: parse error at line 1, column 1"},
    };
    for (const auto& [text, message] : cases) {
        auto result = ParseLevels(text, LEVELS_FILE, LoadedFixtureItems());
        EXPECT_EQ(result.Error().rfind(message, 0), 0u) << text << " -> " << result.Error();
    }
}

TEST(ContentFiles, MissingFileIsReportedByPath) {
    const std::string path = std::string(TRINKET_TEST_DIR) + "/no-such-levels.json";
    // An empty item list will do, because opening the file fails before any item name is looked
    // up.
    auto levels = LoadLevels(path, {});
    EXPECT_EQ(levels.Error(), path + ": cannot be opened (No such file or directory)");
    auto items = LoadItems(path);
    EXPECT_FALSE(items.Ok());
}

// Works like the level test, but breakIt gets the whole item array, since some rules, such as
// unique ids and exactly one hammer, hold across entries.
TEST(ItemLoader, ReportsBrokenItemsByFileAndEntry) {
    const std::vector<BrokenCase> cases = {
        {"id used twice", [](json& i) { i[1]["id"] = 1; },
         "content/items.json: item \"banana\" (index 1): id 1 is already used by \"apple\""},
        {"name used twice, other case", [](json& i) { i[2]["name"] = "Apple"; },
         "item \"Apple\" (index 2): name \"Apple\" is already used by another item (\"apple\")"},
        {"id zero", [](json& i) { i[0]["id"] = 0; }, "item \"apple\" (index 0): id must be 1 or more, not 0"},
        {"id not a number", [](json& i) { i[0]["id"] = "1"; }, "id must be a whole number, not a string"},
        {"misspelt shape", [](json& i) { i[0]["shape"] = "spehre"; },
         "shape \"spehre\" is not a shape the mesh generator builds (did you mean \"sphere\"?)"},
        {"unknown tag", [](json& i) { i[0]["tag"] = "Item"; },
         "tag \"Item\" is not one of \"Items\", \"Letters\", \"Hammer\", \"Special\" (did you mean \"Items\"?)"},
        {"colour without #", [](json& i) { i[0]["colour"] = "e53935"; },
         "colour \"e53935\" is not a #rrggbb colour"},
        {"colour with a bad digit", [](json& i) { i[0]["colour2"] = "#43a04g"; },
         "colour2 \"#43a04g\" is not a #rrggbb colour"},
        {"bar size zero", [](json& i) { i[2]["smallSize"] = 0; }, "smallSize 0.000000 must be above 0 and at most 2"},
        {"letter named by two letters", [](json& i) { i[4]["name"] = "AB"; },
         "a \"Letters\" item must be named by one capital letter A..Z, not \"AB\""},
        {"letter shape on an ordinary item", [](json& i) { i[1]["shape"] = "letter"; },
         "the shape \"letter\" is only for \"Letters\" items"},
        {"letter item of another shape", [](json& i) { i[4]["shape"] = "box"; },
         "a \"Letters\" item must have the shape \"letter\""},
        {"no hammer", [](json& i) { i.erase(7); }, "content/items.json: no item has the tag \"Hammer\""},
        {"two hammers",
         [](json& i) {
             // A copy of the hammer with its own id and name, so that the tag is the only thing
             // used twice. It is appended as index 8, the place the message names.
             json second = i[7];
             second["id"] = 201;
             second["name"] = "mallet";
             i.push_back(second);
         },
         "item \"mallet\" (index 8): there is already a \"Hammer\" item"},
        {"missing name", [](json& i) { i[3].erase("name"); }, "item (index 3): missing field \"name\""},
        {"unknown field", [](json& i) { i[0]["color"] = "#ffffff"; },
         "unknown field \"color\" (did you mean \"colour\"?)"},
    };
    for (const auto& c : cases) {
        json items = FixtureItems();
        c.breakIt(items);
        auto result = ParseItems(items.dump(), ITEMS_FILE);
        EXPECT_FALSE(result.Ok()) << c.what;
        EXPECT_NE(result.Error().find(c.message), std::string::npos)
            << c.what << "\n  expected: " << c.message << "\n  got: " << result.Error();
        EXPECT_TRUE(result.value.empty()) << c.what;
    }
}

TEST(ItemLoader, ReadsColoursAndOptionalSecondColour) {
    ItemList items = LoadedFixtureItems();
    // Guards the indexing below.
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].colour2, "#43a047");
    EXPECT_EQ(items[1].colour2, "") << "one-coloured item";
    EXPECT_FLOAT_EQ(items[1].smallSize, 0.55f);

    std::array<float, 3> rgb{};
    // Capital hex digits count as well. The channels are scaled by 255, so 80 in hex, which is
    // 128, gives about 0.502.
    ASSERT_TRUE(ParseHexColour("#FF8000", rgb));
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    EXPECT_NEAR(rgb[1], 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(rgb[2], 0.0f);
    // Among these are too few digits, one too many, a missing # and a space in place of a digit.
    // The last has the right length, so checking the length alone would let it through.
    for (const char* bad : {"", "#fff", "#ff80000", "ff8000", "#ff80 0"}) EXPECT_FALSE(ParseHexColour(bad, rgb)) << bad;
}
