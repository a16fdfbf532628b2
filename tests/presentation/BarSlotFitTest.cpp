// Every item in the bar fills its slot from the game's camera: big enough to read at a glance,
// never wider than the slot's well, so neighbours never overlap.
#include <gtest/gtest.h>

#include <algorithm>

#include "../levelplay/LevelPlayFixture.h"
#include "engine/assets/MeshRenderer.h"
#include "game/scenes/LevelContent.h"

using leveltest::LevelPlayTest;

namespace {

// Width (world x) and height on screen (world z) of a mesh in the bar's pose, at scale 1; the
// camera looks straight down.
engine::Vector2 BarFootprint(const engine::MeshData& mesh) {
    const engine::Quaternion pose = engine::Quaternion::Euler(VornBase::GameManager::BAR_EULER);
    float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    for (const auto& v : mesh.vertices) {
        const engine::Vector3 p = pose * v.position;
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
    }
    return {x1 - x0, z1 - z0};
}

}  // namespace

TEST_F(LevelPlayTest, EveryItemFillsItsBarSlot) {
    using VornBase::GameLevelScene;
    // Large enough that an item reads at once, small enough to leave the well's rim in view.
    const float least = 0.72f * GameLevelScene::SLOT_SIZE, most = GameLevelScene::SLOT_SIZE;
    ASSERT_FALSE(VornBase::LevelContent::Items().empty());
    for (const auto& d : VornBase::LevelContent::Items()) {
        engine::GameObject* t = VornBase::LevelContent::Template(d.name);
        ASSERT_NE(t, nullptr) << d.name;
        auto* r = t->GetComponent<engine::MeshRenderer>();
        ASSERT_TRUE(r && r->mesh) << d.name;
        const engine::Vector2 f = BarFootprint(*r->mesh) * d.smallSize;
        const float size = std::max(f.x, f.y);
        EXPECT_GE(size, least) << d.name << ": " << f.x << " x " << f.y << " at smallSize " << d.smallSize
                               << "; fills at " << 0.86f * GameLevelScene::SLOT_SIZE / std::max(f.x, f.y) * d.smallSize;
        EXPECT_LE(f.x, most) << d.name << " is wider than its slot at smallSize " << d.smallSize;
        EXPECT_LE(f.y, GameLevelScene::TRAY_DEPTH) << d.name << " stands out of the tray";
    }
}

// On a narrow phone the bar draws its slots closer: every well stays on screen and the widest
// item still fits between its neighbours.
TEST_F(LevelPlayTest, TheBarFitsNarrowScreens) {
    using VornBase::GameLevelScene;
    float widest = 0;
    for (const auto& d : VornBase::LevelContent::Items()) {
        const auto* r = VornBase::LevelContent::Template(d.name)->GetComponent<engine::MeshRenderer>();
        widest = std::max(widest, BarFootprint(*r->mesh).x * d.smallSize);
    }
    const std::pair<int, int> screens[] = {{1080, 1920}, {1080, 2340}, {1080, 2520}, {720, 1600}};
    for (auto [w, h] : screens) {
        Build(leveltest::Normal({{"apple", 1}}, {{"marble", 1}}), w, h);
        engine::Transform* slots = gm->targetBar->transform();
        ASSERT_EQ(slots->childCount(), 7);
        const float pitch = slots->GetChild(1)->position().x - slots->GetChild(0)->position().x;
        EXPECT_GE(pitch, widest) << w << "x" << h;
        const float halfWell = GameLevelScene::SLOT_SIZE * GameLevelScene::BarFit(float(w) / float(h)) / 2;
        for (int i : {0, 6}) {
            const engine::Vector3 at = slots->GetChild(i)->position();
            for (float dx : {-halfWell, halfWell}) {
                const float x = refs.camera->WorldToScreenPoint(at + engine::Vector3{dx, 0, 0}).x;
                EXPECT_TRUE(x > 0 && x < float(w)) << w << "x" << h << " slot " << i << " edge at " << x;
            }
        }
    }
}
