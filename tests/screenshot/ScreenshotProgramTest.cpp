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

// SDL2 is opened only for a window: where it cannot be loaded the window programs say which
// library and package are missing and stop, and the headless game plays on.
TEST(ScreenshotProgram, WithoutSdlSaysWhatIsMissingAndHeadlessStillRuns) {
#ifndef TRINKET_EXE
    GTEST_SKIP() << "the game program is not built";
#else
    Scratch s{"trinket-nosdl"};
    const auto libs = s.dir / "libs";
    std::filesystem::create_directories(libs);
    std::ofstream(libs / "libSDL2-2.0.so.0").flush();  // found first, and no library
    const std::string program = "LD_LIBRARY_PATH=" + libs.string() + " " + TRINKET_EXE;
    const auto png = s.dir / "shot.png";
    EXPECT_EQ(shottest::RunProgram(program, "--screenshot " + png.string() + " --frames 2 --data-dir " + (s.dir / "data").string(),
                                   s.dir / "log.txt"),
              1);
    EXPECT_FALSE(std::filesystem::exists(png));
    std::ifstream log(s.dir / "log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("cannot load libSDL2-2.0.so.0 (Debian package libsdl2-2.0-0)"), std::string::npos) << text;

    std::ofstream(s.dir / "input.txt") << "{\"cmd\":\"state\"}\n{\"cmd\":\"quit\"}\n";
    EXPECT_EQ(shottest::RunProgram(program, "--headless --data-dir " + (s.dir / "data").string() + " < " +
                                                (s.dir / "input.txt").string(),
                                   s.dir / "headless.txt"),
              0);
    std::ifstream answers(s.dir / "headless.txt");
    const std::string out((std::istreambuf_iterator<char>(answers)), std::istreambuf_iterator<char>());
    EXPECT_NE(out.find("\"ok\":true"), std::string::npos) << out;
#endif
}

// Without a desktop the game window cannot open: the program says so, and no game was built in
// the meantime (no data folder made) for a start that never shows.
TEST(WindowProgram, WithoutADesktopStopsBeforeTheGameIsBuilt) {
#ifndef TRINKET_EXE
    GTEST_SKIP() << "the game program is not built";
#else
    Scratch s{"trinket-nodesktop"};
    const std::string program = std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ") + TRINKET_EXE;
    EXPECT_EQ(shottest::RunProgram(program, "--mute --data-dir " + (s.dir / "data").string(), s.dir / "log.txt"), 1);
    EXPECT_FALSE(std::filesystem::exists(s.dir / "data"));
    std::ifstream log(s.dir / "log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("cannot open a window"), std::string::npos) << text;
#endif
}
