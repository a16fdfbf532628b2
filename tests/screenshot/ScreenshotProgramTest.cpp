// The screenshot program end to end: the game is started off screen, plays a few frames and its
// last frame lands in a PNG; bad arguments are refused before anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/render/RenderTestSupport.h"

namespace {

struct Scratch {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("trinket-shot-" + std::to_string(::getpid()));
    Scratch() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

int RunGame(const std::string& args, const Scratch& s) {
    // The GL driver's own allocations would fail a sanitizer build's leak check at exit.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(TRINKET_EXE) + " " + args + " --data-dir " + (s.dir / "data").string() + " > " +
                            (s.dir / "log.txt").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ScreenshotProgram, WritesTheLastFrameAsAPng) {
#ifndef TRINKET_EXE
    GTEST_SKIP() << "the game program is not built";
#else
    REQUIRE_GPU();
    Scratch s;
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
