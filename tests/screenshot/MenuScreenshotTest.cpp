// The main menu as the screenshot program draws it on a 9:16 and a 9:21 phone and a 3:4 tablet:
// the chests show in their colours, the tab bar along the bottom, and the daily gift's popup.
// With TRINKET_SHOT_DIR set the pictures are kept there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/render/RenderTestSupport.h"
#include "tests/screenshot/ShotSupport.h"
#include "engine/assets/ImageData.h"
#include "game/shared/DataToSave.h"
#include "game/shared/DataToSaveBinary.h"

namespace {

namespace fs = std::filesystem;

using Scratch = shottest::ScratchDir;

// A player on level 25 with a few stars, hammers and coins.
void WritePlayer(const fs::path& data) {
    fs::create_directories(data);
    VornBase::DataToSave r;
    r.actualLevel = 25;
    r.goldCoins = 340;
    r.totalStars = 57;
    r.totalHammers = 3;
    r.roomNumber = 2;
    r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(5, 0);
    r.boosterIman = r.boosterBorrador = r.boosterRemoli = r.boosterGel = 2;
    auto bytes = VornBase::DataToSaveBinary::Write(r);
    std::ofstream out(data / "dadesLocals.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

engine::ImageData Shot(const Scratch& s, const std::string& name, int w, int h, const std::vector<std::string>& steps) {
    const fs::path script = s.dir / (name + ".txt"), png = s.dir / (name + ".png"), data = s.dir / (name + "-data");
    WritePlayer(data);
    {
        std::ofstream out(script);
        out << R"({"cmd":"wait","seconds":1.5})" "\n";
        for (const auto& line : steps) out << line << "\n";
    }
    const std::string args = "--screenshot " + png.string() + " --frames 30 --screen " + std::to_string(w) + "x" +
                             std::to_string(h) + " --scene 1-MainScene --seed 7 --script " + script.string() +
                             " --data-dir " + data.string();
    EXPECT_EQ(shottest::RunProgram(TRINKET_EXE, args, s.dir / (name + ".log")), 0) << "see " << (s.dir / (name + ".log"));
    if (const char* keep = std::getenv("TRINKET_SHOT_DIR")) {
        std::error_code ec;
        fs::copy_file(png, fs::path(keep) / (name + ".png"), fs::copy_options::overwrite_existing, ec);
    }
    return shottest::LoadPng(png);
}

// Share of a band (fractions of the width, and of the height from the top) whose pixels pass.
template <class Pred>
double Share(const engine::ImageData& img, float x0, float x1, float y0, float y1, Pred pass) {
    int n = 0, total = 0;
    for (int y = int(y0 * img.height); y < int(y1 * img.height); ++y)
        for (int x = int(x0 * img.width); x < int(x1 * img.width); ++x, ++total) n += pass(img.Pixel(x, y)) ? 1 : 0;
    return total ? double(n) / total : 0;
}

bool Pink(const uint8_t* p) { return p[0] > 180 && p[1] < 150 && p[2] > 110 && p[0] > p[1] + 60; }
bool Blue(const uint8_t* p) { return p[2] > 160 && p[0] < 120 && p[2] > p[0] + 60; }
bool TabBar(const uint8_t* p) { return p[0] < 90 && p[1] < 70 && p[2] > 70 && p[2] < 140; }

}  // namespace

TEST(MenuScreenshot, TheHomePageOnPhonesAndATablet) {
#ifndef TRINKET_EXE
    GTEST_SKIP() << "the game program is not built";
#else
    REQUIRE_GPU();
    Scratch s{"trinket-menu-shot"};
    struct Shape {
        const char* name;
        int w, h;
    };
    for (const Shape& sh : {Shape{"menu-9x16", 360, 640}, Shape{"menu-9x21", 360, 840}, Shape{"menu-3x4", 480, 640}}) {
        SCOPED_TRACE(sh.name);
        const engine::ImageData img = Shot(s, sh.name, sh.w, sh.h, {});
        ASSERT_EQ(img.width, sh.w);
        // The blue stars chest on the left, the pink level chest on the right, around mid-height.
        EXPECT_GT(Share(img, 0.05f, 0.45f, 0.35f, 0.65f, Blue), 0.006);
        EXPECT_GT(Share(img, 0.55f, 0.95f, 0.35f, 0.65f, Pink), 0.006);
        EXPECT_LT(Share(img, 0.05f, 0.45f, 0.35f, 0.65f, Pink), 0.001) << "the level chest stays on its side";
        // The tab bar along the bottom edge.
        EXPECT_GT(Share(img, 0, 1, 0.97f, 1.0f, TabBar), 0.6);
    }
    const engine::ImageData gift = Shot(s, "menu-dailyreward", 360, 640,
                                        {R"({"cmd":"press","button":"DailyGiftButton"})", R"({"cmd":"wait","seconds":1})"});
    ASSERT_EQ(gift.width, 360);
    // The popup's light panel covers the middle of the screen.
    EXPECT_GT(Share(gift, 0.12f, 0.2f, 0.4f, 0.6f, [](const uint8_t* p) { return p[0] > 225 && p[1] > 215 && p[2] > 195; }),
              0.8);
    Shot(s, "menu-shop", 360, 640, {R"({"cmd":"press","button":"ShopTab"})", R"({"cmd":"wait","seconds":1})"});
    Shot(s, "menu-progress", 360, 640, {R"({"cmd":"press","button":"ProgressTab"})", R"({"cmd":"wait","seconds":1})"});
    Shot(s, "menu-settings", 360, 640,
         {R"({"cmd":"press","button":"SettingsTab"})", R"({"cmd":"wait","seconds":1})"});
    Shot(s, "menu-rooms", 360, 640, {R"({"cmd":"press","button":"RoomsTab"})", R"({"cmd":"wait","seconds":1})"});
#endif
}
