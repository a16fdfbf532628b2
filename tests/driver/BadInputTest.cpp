// Bad command lines get an error answer and the session goes on; bad program arguments stop
// the program before it starts.
#include <gtest/gtest.h>

#include "DriverProcess.h"

namespace trinket_test {
namespace {

// A single process takes the whole table in order, so a bad line that ended the session, or left
// its answers out of step, would also fail the cases after it. The level has to be opened first,
// because the tap cases are about items that do not exist in an open level. An ordinary state
// command at the end shows that good commands still work after all the bad ones.
TEST(DriverBadInput, EachBadLineGetsAnErrorAndTheSessionGoesOn) {
    TempDir dir;
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "1"}, dir.path() + "/stderr.txt");
    struct Case {
        const char* line;
        const char* error;  // part of the expected error text
    } cases[] = {
        {"not json", "not a JSON line"},
        {"", "an empty line is not a command"},
        {" \t", "an empty line is not a command"},
        {"[1,2]", "JSON object"},
        {R"({"n":3})", "\"cmd\""},
        {R"({"cmd":7})", "\"cmd\""},
        {R"({"cmd":"fly"})", "unknown command"},
        {R"({"cmd":"frames"})", "\"n\" is missing"},
        {R"({"cmd":"frames","n":"ten"})", "whole number"},
        {R"({"cmd":"frames","n":-1})", "\"n\" must be from 0"},
        {R"({"cmd":"frames","n":1e12})", "whole number"},
        {R"({"cmd":"wait","seconds":-2})", "\"seconds\" must be from 0"},
        {R"({"cmd":"tap"})", "tap takes one of"},
        {R"({"cmd":"tap","item":0,"x":1,"y":2})", "tap takes one of"},
        {R"({"cmd":"tap","x":1})", "\"y\" is missing"},
        {R"({"cmd":"tap","item":9999})", "no item 9999"},
        {R"({"cmd":"tap","id":-5})", "no item with id -5"},
        {R"({"cmd":"press"})", "\"button\" is missing"},
        {R"({"cmd":"press","button":"NoSuchButton"})", "no button named 'NoSuchButton'"},
        {R"({"cmd":"load","scene":"9-Nowhere"})", "no scene named '9-Nowhere'"},
        {R"({"cmd":"clock","advance":"soon"})", "a number"},
        {R"({"cmd":"clock","advance":1e300})", "ten years"},
    };
    // Get past the loading scene so that a level with items is open for the tap cases.
    ASSERT_TRUE(d.Send({{"cmd", "wait"}, {"seconds", 4}})["ok"].get<bool>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // SendLine takes the text as it stands, which the malformed lines need. The answer itself
        // must be JSON: parse throws on anything else, which fails the test.
        auto answer = DriverProcess::Json::parse(d.SendLine(c.line));
        EXPECT_FALSE(answer["ok"].get<bool>());
        // value() gives an empty string when the answer has no error text, so the search misses
        // and the check fails with the whole answer printed.
        EXPECT_NE(answer.value("error", "").find(c.error), std::string::npos) << answer.dump();
    }
    auto state = d.Send({{"cmd", "state"}});
    EXPECT_TRUE(state["ok"].get<bool>());
    EXPECT_EQ(d.Finish(), 0);  // end of input is a clean exit
}

TEST(DriverBadInput, BadArgumentsStopTheProgramWithAMessage) {
    TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"--seed", "many"},           {"--screen", "0x100"},          {"--screen", "wide"},
        {"--scene", "9-Nowhere"},     {"--replay", dir.path() + "/none.jsonl"},
        {"--clock", "-5"},            {"--fly"},                      {"--record"},
    };
    // A refused argument ends the process, so each case starts its own.
    for (const auto& extra : cases) {
        SCOPED_TRACE(extra[0]);
        std::vector<std::string> args{"--headless", "--data-dir", dir.path()};
        // The bad argument follows a set that is good by itself, so a refusal can only come from
        // the addition. "--record" ends the command line and so has no value.
        args.insert(args.end(), extra.begin(), extra.end());
        DriverProcess d(args, dir.path() + "/stderr.txt");
        // No command is sent before this. Status 2 tells a refusal from the 0 that the test above
        // gets at the end of input.
        EXPECT_EQ(d.Finish(), 2);
    }
}

}  // namespace
}  // namespace trinket_test
