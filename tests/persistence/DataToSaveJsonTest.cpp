/*
 * Pins down the JSON form of the player record in both directions. Writing must give one exact
 * text with a fixed key order and no spaces. Reading is by key name and tolerates missing,
 * repeated and unknown keys, but a known key with a value of the wrong type or range refuses the
 * whole text, so a caller gets either a complete record or an error that names the problem.
 */
#include "game/shared/DataToSaveJson.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordFixtures.h"

using namespace recordtest;
using VornBase::DataToSave;
using VornBase::DataToSaveJson;

TEST(DataToSaveJson, NewPlayerTextIsExact) {
    EXPECT_EQ(DataToSaveJson::Write(NewPlayer(1700000000)),
              "{\"actualLevel\":1,\"goldCoins\":200,\"totalStars\":0,\"totalHammers\":5,"
              "\"lastDailyReward\":1700000000,\"roomNumber\":1,\"roomObjectsUnlocked\":[0,0,0,0,0],"
              "\"boosterIman\":3,\"boosterBorrador\":3,\"boosterRemoli\":3,\"boosterGel\":3,"
              "\"starterPackBuyed\":false}");
}

TEST(DataToSaveJson, LargeTimeIsAnUnquotedInteger) {
    // 2^33 is 8589934592, too large for 32 bits. The search text below includes the colon and the
    // comma, so a quoted or shortened number would not match.
    DataToSave r = NewPlayer(int64_t{1} << 33);
    r.actualLevel = 1001;
    r.starterPackBuyed = true;
    std::string text = DataToSaveJson::Write(r);
    EXPECT_NE(text.find("\"actualLevel\":1001,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"lastDailyReward\":8589934592,"), std::string::npos) << text;
    // The expected ending is 24 characters long; taking exactly that many from the end also shows
    // that nothing, such as a line break, follows the closing brace.
    EXPECT_EQ(text.substr(text.size() - 24), "\"starterPackBuyed\":true}");
}

TEST(DataToSaveJson, RoundTrips) {
    DataToSave varied;
    varied.actualLevel = 1001;
    varied.goldCoins = -2147483647 - 1;
    varied.totalStars = 2147483647;
    varied.lastDailyReward = -(int64_t{1} << 40);
    varied.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 1, 0, 1, 0});
    varied.boosterGel = 9;
    varied.starterPackBuyed = true;
    DataToSave lateTime = NewPlayer((int64_t{1} << 31) + 1);
    DataToSave emptyRooms = NewPlayer(0);
    emptyRooms.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>();

    for (const DataToSave& r : {NewPlayer(1700000000), varied, lateTime, emptyRooms}) {
        auto read = DataToSaveJson::Read(DataToSaveJson::Write(r));
        ASSERT_TRUE(read) << read.error;
        // Read builds an array of its own, so the records can only be equal if the comparison
        // looks at the elements and not at the shared pointers.
        EXPECT_EQ(*read.record, r) << DataToSaveJson::Write(r);
    }
}

// JSON does not keep the difference between no array and an empty one: null is written as [] and
// comes back as an array with no elements. The binary form does keep it.
TEST(DataToSaveJson, AbsentRoomArrayIsWrittenEmpty) {
    DataToSave r = NewPlayer(5);
    r.roomObjectsUnlocked.reset();
    std::string text = DataToSaveJson::Write(r);
    EXPECT_NE(text.find("\"roomObjectsUnlocked\":[],"), std::string::npos) << text;
    auto read = DataToSaveJson::Read(text);
    ASSERT_TRUE(read) << read.error;
    ASSERT_NE(read.record->roomObjectsUnlocked, nullptr);
    EXPECT_TRUE(read.record->roomObjectsUnlocked->empty());
}

TEST(DataToSaveJson, ReadsByNameKeepsDefaultsAndIgnoresStrangers) {
    auto read = DataToSaveJson::Read(
        " {\"starterPackBuyed\":true, \"goldCoins\":50, \"futureField\":{\"x\":[1]},"
        " \"roomObjectsUnlocked\":null, \"actualLevel\":7}\n");
    ASSERT_TRUE(read) << read.error;
    // Fields the text does not mention must equal those of a default record. A null room array is
    // accepted and counts as not given, whereas null for an integer field is refused.
    DataToSave expected;
    expected.actualLevel = 7;
    expected.goldCoins = 50;
    expected.starterPackBuyed = true;
    EXPECT_EQ(*read.record, expected);
}

// Duplicate keys (the last one counts), escaped keys, odd spacing and strangers of every kind.
TEST(DataToSaveJson, ReadsUnusualButValidTexts) {
    auto read = DataToSaveJson::Read(
        "{ \"goldCoins\" : 5 ,\"goldCoins\":-0,\t\"\\u0061ctualLevel\":12,\"note\":\"a\\\"b\",\"n\":null,"
        "\"big\":123456789012345678901234,\"f\":false,\"roomObjectsUnlocked\":[ 3 , -4 ],\"totalStars\":2147483647}");
    ASSERT_TRUE(read) << read.error;
    DataToSave expected;
    expected.goldCoins = 0;
    expected.actualLevel = 12;
    expected.totalStars = 2147483647;
    expected.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{3, -4});
    EXPECT_EQ(*read.record, expected);
}

TEST(DataToSaveJson, MalformedTextGivesNoRecord) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The range cases sit one step outside their types: 2147483648 and -2147483649 for Int32,
    // 9223372036854775808 for Int64. 1e2 is refused although it equals 100, because an integer
    // must be written without fraction or exponent. 1e400 and -1e309 exceed even a double, whose
    // limit is about 1.8e308, and get a message of their own that gives the key and, for an array,
    // the index from 0.
    const Case cases[] = {
        {"", "not valid JSON"},
        {"{\"actualLevel\":1,\"goldCoins\":200", "not valid JSON"},
        {"{\"actualLevel\":1}x", "not valid JSON"},
        {"[1,2,3]", "JSON array, not an object"},
        {"null", "JSON null, not an object"},
        {"\"gametestv3\"", "JSON string, not an object"},
        {"{\"actualLevel\":\"1\"}", "actualLevel is not an integer: \"1\""},
        {"{\"goldCoins\":1.5}", "goldCoins is not an integer"},
        {"{\"goldCoins\":2147483648}", "goldCoins is out of range"},
        {"{\"goldCoins\":-2147483649}", "goldCoins is out of range"},
        {"{\"lastDailyReward\":9223372036854775808}", "lastDailyReward is out of range"},
        {"{\"starterPackBuyed\":1}", "starterPackBuyed is not true or false"},
        {"{\"roomObjectsUnlocked\":5}", "roomObjectsUnlocked is not an array"},
        {"{\"roomObjectsUnlocked\":[0,0,\"1\"]}", "roomObjectsUnlocked element is not an integer"},
        {"{\"boosterIman\":null}", "boosterIman is not an integer"},
        {"{\"goldCoins\":01}", "not valid JSON"},
        {"{\"goldCoins\":-}", "not valid JSON"},
        {"{\"goldCoins\":1e2}", "goldCoins is not an integer"},
        {"{\"goldCoins\":1,}", "not valid JSON"},
        {"{\"goldCoins\" 1}", "not valid JSON"},
        {"{\"roomObjectsUnlocked\":[1,]}", "not valid JSON"},
        {"{\"goldCoins\":1e400}", "the number 1e400 in \"goldCoins\" is too large to read"},
        {"{\"roomObjectsUnlocked\":[0,-1e309]}", "\"roomObjectsUnlocked[1]\" is too large"},
    };
    for (const Case& c : cases) {
        auto read = DataToSaveJson::Read(c.text);
        EXPECT_FALSE(read.record.has_value()) << c.text;
        EXPECT_NE(read.error.find(c.message), std::string::npos) << c.text << " -> " << read.error;
    }
}
