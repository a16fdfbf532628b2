#include "engine/storage/JsonText.h"

#include <gtest/gtest.h>

using namespace engine;

// Out-of-range numbers are found with or without an exponent, and only they are replaced.
TEST(JsonText, NumbersBeyondADoubleAreReplacedWhereverTheyStand) {
    const std::string digits308(308, '0');
    struct Case {
        std::string text;
        std::string replaced;  // the number taken out, empty for none
        std::string field;
    } cases[] = {
        {R"({"a":[1,-1e309]})", "-1e309", "a[1]"},
        {R"({"a":{"b":1E400}})", "1E400", "a.b"},
        {"[2" + digits308 + "]", "2" + digits308, "[0]"},
        {"{\"n\":-9" + digits308 + "}", "-9" + digits308, "n"},
        {"[1" + digits308 + ", 1.5e3, -0.25, 17]", "", ""},  // 1e308 still fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const auto read = ReadJsonText(c.text);
        ASSERT_TRUE(read) << read.error;
        if (c.replaced.empty()) {
            EXPECT_TRUE(read.outOfRange.empty());
            continue;
        }
        ASSERT_EQ(read.outOfRange.size(), 1u);
        EXPECT_EQ(read.outOfRange[0].text, c.replaced);
        EXPECT_EQ(read.outOfRange[0].field, c.field);
    }
}
