// The screenshot program end to end: the game is started off screen, plays a few frames and its
// last frame lands in a PNG; bad arguments are refused before anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/render/RenderTestSupport.h"
#include "tests/screenshot/ShotSupport.h"

namespace {

using Scratch = shottest::ScratchDir;

int RunGame(const std::string& args, const Scratch& s) {
    return shottest::RunProgram(TRINKET_EXE, args + " --data-dir " + (s.dir / "data").string(), s.dir / "log.txt");
}

}  // namespace

TEST(ScreenshotProgram, WritesTheLastFrameAsAPng) {
#ifndef TRINKET_EXE
    GTEST_SKIP() << "the game program is not built";
#else
    REQUIRE_GPU();
    Scratch s{"trinket-shot"};
    const auto png = s.dir / "shot.png";
    ASSERT_EQ(RunGame("--screenshot " + png.string() + " --frames 3 --screen 90x160", s), 0);
    std::ifstream in(png, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    for (const char* bad : {"--frames 0", "--frames x", "--script /no/such/script.txt", "--bogus"}) {
        SCOPED_TRACE(bad);
        const auto other = s.dir / "bad.png";
        EXPECT_EQ(RunGame("--screenshot " + other.string() + " " + bad, s), 2);
        EXPECT_FALSE(std::filesystem::exists(other));
    }
#endif
}
