// A recorded session played again ends where the recorded one ended, every time.
#include <gtest/gtest.h>

#include <fstream>

#include "LevelFixture.h"

namespace trinket_test {
namespace {

// Plays the recording in a fresh driver and returns the state it ends in. The only command sent
// here is the request for that state; the session's own commands come from the file. The exit code
// is checked with EXPECT because ASSERT needs a void function, so the state is returned even after
// a bad exit.
Json Replay(const std::string& recording, const std::string& dataDir) {
    DriverProcess d({"--headless", "--data-dir", dataDir, "--replay", recording}, dataDir + "/stderr.txt");
    Json state = d.Send({{"cmd", "state"}});
    EXPECT_EQ(d.Finish(), 0);
    return state;
}

TEST(DriverReplay, TwoRunsOfOneRecordingEndInTheRecordedState) {
    // One folder for each process, so neither replay starts with preferences saved by the recorded
    // session or by the other replay.
    TempDir rec, a, b;
    const std::string file = rec.path() + "/session.jsonl";
    // Kept outside the block: the recording driver has to be finished and gone before its file is
    // played, while its last state is still needed afterwards.
    Json recorded;
    {
        // No seed and no clock given: the recording must carry the ones the session drew.
        DriverProcess d({"--headless", "--data-dir", rec.path(), "--record", file}, rec.path() + "/stderr.txt");
        d.Send({{"cmd", "wait"}, {"seconds", 4}});
        d.Send({{"cmd", "tap"}, {"item", 3}});
        d.Send({{"cmd", "frames"}, {"n", 7}});
        d.Send({{"cmd", "tap"}, {"item", 0}});
        d.Send({{"cmd", "tap"}, {"x", 540}, {"y", 900}});
        d.Send({{"cmd", "fly"}});  // refused, so not recorded
        d.Send({{"cmd", "clock"}, {"advance", 3600}});
        d.Send({{"cmd", "press"}, {"button", "PauseButton"}});
        d.Send({{"cmd", "wait"}, {"seconds", 1.5}});
        recorded = d.Send({{"cmd", "state"}});
        EXPECT_EQ(d.Finish(), 0);
    }
    // Checked before any comparison: three runs that all stuck in another scene would be equal
    // too, and would show nothing about the level.
    ASSERT_EQ(recorded["scene"], "2-GameLevel") << recorded.dump();
    EXPECT_EQ(recorded["popups"].back(), "pausepopup");

    Json first = Replay(file, a.path());
    Json second = Replay(file, b.path());
    // Two comparisons for two kinds of failure: replays that differ from each other, and replays
    // that agree but miss the recorded end.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, recorded);
}

TEST(DriverReplay, ADamagedRecordingIsRefusedWithTheLineAtFault) {
    TempDir dir;
    const std::string file = dir.path() + "/bad.jsonl";
    std::ofstream(file) << R"({"recording":"trinket-session","version":1,"seed":4,"screen":"1080x1920","scene":"","clock":0})"
                        << "\n{\"frame\":3}\n";
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--replay", file}, dir.path() + "/stderr.txt");
    EXPECT_EQ(d.Finish(), 2);
    std::ifstream err(dir.path() + "/stderr.txt");
    std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("bad.jsonl:2"), std::string::npos) << text;
}

// A recording whose header or frames are out of range stops the program with the line and the
// reason, as a bad command line does, rather than running for ever or overflowing.
TEST(DriverReplay, OutOfRangeRecordingsAreRefused) {
    // Left open after the scene: each case adds its own clock and the closing brace, for example
    // "clock":-1} for a time before 1970.
    const std::string header =
        R"({"recording":"trinket-session","version":1,"seed":1,"screen":"1080x1920","scene":"",)";
    // The text in said starts at the colon before the line number and is searched for inside
    // stderr, so the folder in the message does not matter. 9223372036854775807 is the largest
    // signed 64-bit number: it can be read, but adding even one second to it would overflow.
    struct Case {
        const char* name;
        std::string text;
        const char* said;
    } cases[] = {
        {"clock far ahead", header + R"("clock":9223372036854775807})" + "\n", ":1: the header needs a clock"},
        {"clock before 1970", header + R"("clock":-1})" + "\n", ":1: the header needs a clock"},
        {"frame far ahead", header + R"("clock":0})" + "\n" + R"({"frame":1000000000000000,"cmd":{"cmd":"state"}})" + "\n",
         ":2: frame 1000000000000000 is more than"},
        {"frames going back",
         header + R"("clock":0})" + "\n" + R"({"frame":500,"cmd":{"cmd":"frames","n":1}})" + "\n" +
             R"({"frame":400,"cmd":{"cmd":"frames","n":1}})" + "\n",
         ":3: frame 400 comes before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.path() + "/session.jsonl";
        std::ofstream(file) << c.text;
        const std::string err = dir.path() + "/stderr.txt";
        {
            // The inner block ends the driver before its stderr file is opened for reading.
            DriverProcess d({"--headless", "--data-dir", dir.path(), "--replay", file}, err);
            EXPECT_EQ(d.Finish(), 2);
        }
        std::ifstream in(err);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace trinket_test
