// The loot tables: the text format as designers write it, broken files, and the shipped tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MenuFixture.h"
#include "engine/storage/Paths.h"
#include "game/meta/LoadLootInfo.h"

using namespace VornBase;

namespace {

TEST(LootTables, RowsAsDesignersWriteThem) {
    // `three` asks for the layout with three loots, which has seven fields instead of five. `rows`
    // counts what is kept even when parsing fails.
    struct Case {
        const char* name;
        std::string text;
        bool three;
        size_t rows;
        bool ok;
        std::string error;
    };
    const Case cases[] = {
        {"plain", "h\n10,c,1,m,2\n20,p,2,t,1", false, 2, true, ""},
        {"final line feed", "h\n10,c,1,m,2\n", false, 1, true, ""},
        {"carriage returns", "h\r\n10,c,1,m,2\r\n20,i,1,c,2\r\n", false, 2, true, ""},
        {"spaces round numbers", "h\n 10 ,c, 1,m,2 \n", false, 1, true, ""},
        {"extra fields ignored", "h\n10,c,1,m,2,99,x\n", false, 1, true, ""},
        {"levels rows have seven fields", "h\n100,c,1,m,1,p,3\n", true, 1, true, ""},
        {"short row ends the table", "h\n10,c,1,m,2\n10,c\n30,c,1,m,2", false, 1, false, "line 3: 2 fields, 5 needed"},
        {"a levels row with five", "h\n10,c,1,m,2\n", true, 0, false, "line 2: 5 fields, 7 needed"},
        {"not a number", "h\n10,c,1,m,2\nten,c,1,m,2", false, 1, false,
         "line 3, loot1 quantity: \"ten\" is not a whole number"},
        {"bad count", "h\n10,c,1,m,two", false, 0, false, "line 2, items count: \"two\" is not a whole number"},
        {"header only", "h", false, 0, true, ""},
        {"empty", "", false, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so no rows or error text can carry over from the one before.
        std::vector<ChestsLoot> rows;
        std::string error;
        EXPECT_EQ(LoadLootInfo::ParseTable(c.text, c.three, rows, error), c.ok);
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(error, c.error);
    }
    std::vector<ChestsLoot> rows;
    std::string error;
    // The fields are quantity, letter, quantity, letter, items count. An unknown letter does not
    // fail the row as a bad number does; it only gives the type `none`.
    ASSERT_TRUE(LoadLootInfo::ParseTable("h\n10,c,2,x,2\n", false, rows, error));
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[0].loot1_qty, 10);
    EXPECT_EQ(rows[0].loot1_type, lootType::coins);
    EXPECT_EQ(rows[0].loot2_qty, 2);
    EXPECT_EQ(rows[0].loot2_type, lootType::none) << "an unknown letter";
    // A row of five fields has no third loot, so its type stays `none`.
    EXPECT_EQ(rows[0].loot3_type, lootType::none);
    EXPECT_EQ(rows[0].items_qty, 2);
}

TEST(LootTables, TypeLettersAreExact) {
    struct Case {
        const char* text;
        lootType type;
    };
    // Letters are compared without trimming or folding case, unlike the numbers, where the spaces
    // in " 10 " are accepted. A carriage return left on a letter would therefore turn it into
    // `none`.
    for (const Case& c : {Case{"c", lootType::coins}, Case{"m", lootType::magnet}, Case{"p", lootType::eraser},
                          Case{"t", lootType::clock}, Case{"i", lootType::wind}, Case{"C", lootType::none},
                          Case{" c", lootType::none}, Case{"c\r", lootType::none}, Case{"", lootType::none}})
        EXPECT_EQ(LoadLootInfo::ConvertToType(c.text), c.type) << '"' << c.text << '"';
}

// Takes the private folder and the captured log from MenuTest. These tests do not call Open, so no
// menu is built and each creates its own LoadLootInfo.
class LootFilesTest : public menutest::MenuTest {};

TEST_F(LootFilesTest, ABrokenOrMissingTableKeepsWhatWasReadAndTheOthersLoad) {
    namespace fs = std::filesystem;
    const fs::path content = dir / "content";
    fs::create_directories(content / "LootInfo");
    std::ofstream(content / "LootInfo/StarsChestLoot") << "h\n50,c,1,m,2\n60,c,oops,p,2\n70,c,1,t,2\n";
    std::ofstream(content / "LootInfo/RoomsChestLoot") << "h\n150,c,2,m,2\n";
    // Must come before Load, which looks for the tables under this path.
    engine::Paths::SetContentPath(content.string());
    engine::BuildScope scope;
    auto* l = engine::GameObject::Create("Loot")->AddComponent<LoadLootInfo>();
    l->Load();
    EXPECT_EQ(l->LootStars.size(), 1u);
    EXPECT_EQ(l->LootLevels.size(), 0u);
    EXPECT_EQ(l->LootRooms.size(), 1u);
    EXPECT_TRUE(Logged("error: [LoadLootInfo] LootInfo/StarsChestLoot, line 3, loot2 quantity: \"oops\" is not a whole "
                       "number; 1 rows kept"));
    EXPECT_TRUE(Logged("error: [LoadLootInfo] loot table \"LootInfo/LevelsChestLoot\" not found in " + content.string()));
    // A second call must neither append the same rows again nor clear them.
    l->Load();
    EXPECT_EQ(l->LootStars.size(), 1u) << "read once";
}

TEST_F(LootFilesTest, ShippedTablesRiseAndOfferEveryKind) {
    engine::BuildScope scope;
    auto* l = engine::GameObject::Create("Loot")->AddComponent<LoadLootInfo>();
    l->Load();
    // Pointers rather than copies, so that the loop can tell the levels table by its address when
    // it checks the items count.
    for (const auto* table : {&l->LootStars, &l->LootLevels, &l->LootRooms}) {
        ASSERT_GE(table->size(), 8u);
        std::set<lootType> kinds;
        for (size_t i = 0; i < table->size(); ++i) {
            const ChestsLoot& r = (*table)[i];
            EXPECT_EQ(r.id, int(i) + 1);
            EXPECT_EQ(r.loot1_type, lootType::coins);
            if (i) {
                EXPECT_GT(r.loot1_qty, (*table)[i - 1].loot1_qty) << "coins rise row by row";
            }
            EXPECT_EQ(r.items_qty, table == &l->LootLevels ? 3 : 2);
            // Tables with two loots also put `none` into the set. This does no harm, as only the
            // five real kinds are looked up afterwards.
            for (lootType k : {r.loot1_type, r.loot2_type, r.loot3_type}) kinds.insert(k);
        }
        for (lootType k : {lootType::coins, lootType::magnet, lootType::eraser, lootType::clock, lootType::wind})
            EXPECT_TRUE(kinds.count(k)) << LootTypeName(k);
    }
    // The message is evaluated only when the expectation fails, and then the log has at least one
    // entry for front() to return.
    EXPECT_TRUE(logs.empty()) << logs.front();
}

}  // namespace
