// The docs gallery script end to end: six screens, each a real picture of its own. A screen that
// comes out blank, flat or the same as another (a script step that no longer lands, a scene
// that draws nothing) fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/render/RenderTestSupport.h"
#include "tests/screenshot/ShotSupport.h"

namespace {

namespace fs = std::filesystem;

using Picture = engine::ImageData;

double Differs(const Picture& a, const Picture& b) {
    size_t changed = 0, n = a.rgba.size() / 4;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])) > 40) {
                ++changed;
                break;
            }
    return n ? double(changed) / n : 0;
}

}  // namespace

TEST(Gallery, ScriptDrawsSixDistinctScreens) {
#ifndef TRINKET_EXE
    GTEST_SKIP() << "the game program is not built";
#else
    REQUIRE_GPU();
    const fs::path dir = fs::temp_directory_path() / ("trinket-gallery-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path script = fs::path(TRINKET_TEST_DIR) / "../../scripts/gallery.sh";
    ASSERT_EQ(shottest::RunProgram(script.string(), std::string(TRINKET_EXE) + " " + dir.string(), dir.string() + ".log"), 0)
        << "see " << dir.string() << ".log";

    const std::vector<std::string> names{"level", "letters", "combo", "win", "lose", "menu"};
    std::vector<Picture> shots;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        shots.push_back(shottest::LoadPng(dir / (name + ".png")));
        const Picture& p = shots.back();
        ASSERT_EQ(p.width, 540);
        ASSERT_EQ(p.height, 960);
        std::set<uint32_t> shades;
        for (size_t i = 0; i + 3 < p.rgba.size(); i += 4 * 7) shades.insert(p.rgba[i] << 16 | p.rgba[i + 1] << 8 | p.rgba[i + 2]);
        EXPECT_GT(shades.size(), 500u) << "a blank or flat screen";
    }
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = i + 1; j < shots.size(); ++j)
            EXPECT_GT(Differs(shots[i], shots[j]), 0.05) << names[i] << " and " << names[j] << " look the same";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove(dir.string() + ".log", ec);
#endif
}
