// The level scene as the screenshot program draws it: not blank, the tile bar showing the items
// tapped into it, and a dialog shown by id on screen. Each run is the real program with a driver
// script; two runs that differ only in one step are compared pixel by pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/render/RenderTestSupport.h"
#include "tests/screenshot/ShotSupport.h"
#include "engine/assets/ImageData.h"
#include "game/scenes/GameLevelScene.h"

namespace {

namespace fs = std::filesystem;

constexpr int W = 360, H = 640;

using Scratch = shottest::ScratchDir;

// The first level with its two tutorial pages dismissed, then `steps`, then a few drawn frames.
engine::ImageData Shot(const Scratch& s, const std::string& name, const std::vector<std::string>& steps) {
    const fs::path script = s.dir / (name + ".txt"), png = s.dir / (name + ".png"), data = s.dir / (name + "-data");
    {
        std::ofstream out(script);
        out << R"({"cmd":"wait","seconds":1})" "\n"
            << R"({"cmd":"press","button":"TutorialCanvas/TutorialLevel1/TutButton1"})" "\n"
            << R"({"cmd":"wait","seconds":1})" "\n"
            << R"({"cmd":"press","button":"TutorialCanvas/TutorialLevel1/TutButton1"})" "\n"
            << R"({"cmd":"wait","seconds":1.5})" "\n";
        for (const auto& line : steps) out << line << "\n";
        out << R"({"cmd":"wait","seconds":1})" "\n";
    }
    const std::string args = "--screenshot " + png.string() + " --frames 1 --screen " + std::to_string(W) + "x" +
                             std::to_string(H) + " --scene 2-GameLevel --seed 7 --script " + script.string() +
                             " --data-dir " + data.string();
    EXPECT_EQ(shottest::RunProgram(TRINKET_EXE, args, s.dir / (name + ".log")), 0) << "see " << (s.dir / (name + ".log"));
    return shottest::LoadPng(png);
}

// Pixels of a screen band (fractions of the width, and of the height from the bottom) that differ
// between two pictures by more than a clear amount in some channel, as a share of the band.
double Changed(const engine::ImageData& a, const engine::ImageData& b, float x0, float x1, float y0, float y1) {
    int changed = 0, total = 0;
    for (int y = int((1 - y1) * a.height); y < int((1 - y0) * a.height); ++y)
        for (int x = int(x0 * a.width); x < int(x1 * a.width); ++x) {
            const uint8_t *p = a.Pixel(x, y), *q = b.Pixel(x, y);
            ++total;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(q[c])) > 40) {
                    ++changed;
                    break;
                }
        }
    return total ? double(changed) / total : 0;
}

}  // namespace

TEST(LevelScreenshot, ShowsTheSceneTheBarsItemsAndADialog) {
#ifndef TRINKET_EXE
    GTEST_SKIP() << "the game program is not built";
#else
    REQUIRE_GPU();
    Scratch s{"trinket-level-shot"};
    // The same run with and without three picks of different kinds: a tap takes one frame, so
    // the run without taps waits a frame in its place.
    const std::vector<std::string> taps{R"({"cmd":"tap","id":6})", R"({"cmd":"tap","id":3})", R"({"cmd":"tap","id":1})"};
    const std::vector<std::string> noTaps(3, R"({"cmd":"frames","n":1})");
    const engine::ImageData empty = Shot(s, "empty", noTaps);
    const engine::ImageData picked = Shot(s, "picked", taps);
    ASSERT_EQ(empty.width, W);
    ASSERT_EQ(picked.width, W);

    // The play area in the middle of the screen: a lit, shaded pile on a light floor.
    std::set<uint32_t> shades;
    int light = 0, area = 0;
    for (int y = int(0.3f * H); y < int(0.7f * H); ++y)
        for (int x = 0; x < W; ++x, ++area) {
            const uint8_t* p = empty.Pixel(x, y);
            shades.insert(p[0] << 16 | p[1] << 8 | p[2]);
            light += p[0] + p[1] + p[2] > 450 ? 1 : 0;
        }
    EXPECT_GT(shades.size(), 300u) << "a blank or flat play area";
    EXPECT_GT(light, area / 3) << "a dark play area";

    // Seven wells stand out of the tray, one under each slot: the well's middle differs from
    // the tray between wells (its usual colour: the median of the six gaps, one of which the
    // tray's shine may cross).
    {
        using VornBase::GameLevelScene;
        const float halfWidth = GameLevelScene::ORTHO_SIZE * float(W) / float(H);
        const float barRow = (GameLevelScene::BAR_Z - (GameLevelScene::CAMERA_Z - GameLevelScene::ORTHO_SIZE)) /
                             (2 * GameLevelScene::ORTHO_SIZE);
        auto at = [&](float worldX) {
            const uint8_t* p = empty.Pixel(int((0.5f + worldX / (2 * halfWidth)) * W), int((1 - barRow) * H));
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        std::array<std::vector<int>, 3> gaps;
        for (int g = 0; g < 6; ++g) {
            const auto c = at((float(g) - 2.5f) * GameLevelScene::SLOT_SPACING);
            for (int k = 0; k < 3; ++k) gaps[k].push_back(c[k]);
        }
        std::array<int, 3> tray{};
        for (int k = 0; k < 3; ++k) {
            std::sort(gaps[k].begin(), gaps[k].end());
            tray[k] = (gaps[k][2] + gaps[k][3]) / 2;
        }
        auto apart = [](std::array<int, 3> a, std::array<int, 3> b) {
            int d = 0;
            for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a[k] - b[k]));
            return d;
        };
        for (int i = 0; i < 7; ++i) {
            const auto well = at((float(i) - 3) * GameLevelScene::SLOT_SPACING);
            EXPECT_GT(apart(well, tray), 30) << "slot " << i << " does not stand out of the tray";
        }
    }

    // The tray spans the middle 80% of the width, 9% to 16% of the height from the bottom.
    const double bar = Changed(empty, picked, 0.1f, 0.9f, 0.095f, 0.16f);
    EXPECT_GT(bar, 0.04) << "the bar looks the same with three items in it";
    // Its right end, where slots 4 to 7 stay empty, does not change.
    EXPECT_LT(Changed(empty, picked, 0.62f, 0.88f, 0.095f, 0.16f), 0.02);

    // The pause button shows "pausepopup": its light panel over the middle of the screen, seen
    // in the margin left of its buttons.
    const engine::ImageData paused = Shot(s, "paused", {R"({"cmd":"press","button":"PauseButton"})"});
    ASSERT_EQ(paused.width, W);
    EXPECT_GT(Changed(empty, paused, 0.12f, 0.22f, 0.3f, 0.65f), 0.5) << "nothing new over the middle";
    int panel = 0;
    area = 0;
    for (int y = int(0.35f * H); y < int(0.7f * H); ++y)
        for (int x = int(0.12f * W); x < int(0.22f * W); ++x, ++area) {
            const uint8_t* p = paused.Pixel(x, y);
            panel += (p[0] > 225 && p[1] > 215 && p[2] > 195) ? 1 : 0;
        }
    EXPECT_GT(panel, area * 8 / 10) << "the dialog's light panel is not there";
#endif
}
