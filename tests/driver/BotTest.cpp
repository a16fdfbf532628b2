// The bot from the command line: one line per level, and the first levels won.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "DriverProcess.h"

namespace trinket_test {
namespace {

// exitCode stays -1 when the pipe cannot be opened or the bot does not exit normally, so it
// matches neither the 0 nor the 2 the tests expect.
struct BotRun {
    int exitCode = -1;
    std::string out;
};

BotRun RunBot(const std::string& args) {
    BotRun r;
    // The shell splits args at spaces, so one string can carry several options, but a value with a
    // space in it would be cut in two.
    std::string cmd = std::string(TRINKET_EXE) + " bot " + args + " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the bot and gives a wait status, not an exit code. WEXITSTATUS means
    // something only when WIFEXITED holds.
    int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(DriverBot, WinsTheFirstLevelsAndReportsEachOnItsOwnLine) {
    TempDir dir;
    BotRun r = RunBot("--levels 1-4 --seed 2 --data-dir " + dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream lines(r.out);
    std::string line;
    int expected = 1;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        int level = 0, stars = 0, taps = 0;
        std::string result;
        double timeLeft = 0;
        // A row such as "1 win 3 41.5 9" fills all five values, while "wins 4 of 4" stops at the
        // first number and is passed over.
        if (!(in >> level >> result >> stars >> timeLeft >> taps)) continue;  // header and summary
        SCOPED_TRACE(line);
        EXPECT_EQ(level, expected++);
        EXPECT_EQ(result, "win");
        EXPECT_GE(stars, 1);
        EXPECT_GT(timeLeft, 0);
        EXPECT_GT(taps, 0);
    }
    // Four rows take the counter from 1 to 5. Without this check, output with no rows at all would
    // pass the loop.
    EXPECT_EQ(expected, 5) << r.out;
    EXPECT_NE(r.out.find("wins 4 of 4"), std::string::npos) << r.out;
}

TEST(DriverBot, RefusesABadLevelRange) {
    for (const char* range : {"0-3", "5-2", "x", "1-100000", "1-999"}) {
        SCOPED_TRACE(range);
        EXPECT_EQ(RunBot(std::string("--levels ") + range).exitCode, 2);
    }
}

}  // namespace
}  // namespace trinket_test
