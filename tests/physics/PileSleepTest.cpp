// Sleeping by parts: a disturbance wakes what it really moves, not everything that touches it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

using namespace engine;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

void Advance(PhysicsWorld& w, float seconds) {
    for (int i = 0, n = int(std::lround(seconds / FRAME)); i < n; ++i) w.Simulate(FRAME);
}

BodyId AddBox(PhysicsWorld& w, Vector3 half, Vector3 at, bool fixed = false) {
    BodyDesc d;
    d.type = fixed ? BodyType::Static : BodyType::Dynamic;
    d.position = at;
    BodyId id = w.CreateBody(d);
    w.AddShape(id, ShapeDesc::Box(half));
    return id;
}

// A wall of touching boxes two rows high on a floor, settled and asleep: one pile end to end.
struct Wall {
    static constexpr int N = 8;
    static constexpr float H = 0.25f;
    PhysicsWorld w;
    BodyId floor = AddBox(w, {20, 0.5f, 20}, {0, -0.5f, 0}, true);
    std::vector<BodyId> low, high;

    Wall() {
        for (int i = 0; i < N; ++i) low.push_back(AddBox(w, {H, H, H}, {float(i) * 2 * H, H, 0}));
        for (int i = 0; i + 1 < N; ++i) high.push_back(AddBox(w, {H, H, H}, {(float(i) + 0.5f) * 2 * H, 3 * H, 0}));
        Advance(w, 3.0f);
    }
    bool AllAsleep() const {
        for (const auto* row : {&low, &high})
            for (BodyId b : *row)
                if (!w.IsSleeping(b)) return false;
        return true;
    }
    // As the game takes an item: it stops being pushed around and touches nothing.
    void Pick(BodyId b) {
        w.SetKinematic(b, true);
        w.SetShapeEnabled(b, 0, false);
    }
};

}  // namespace

TEST(PileSleep, APickWakesOnlyWhatItDisturbsAndThePileSleepsAgain) {
    Wall wall;
    ASSERT_TRUE(wall.AllAsleep());
    std::vector<Vector3> before;
    for (BodyId b : wall.low) before.push_back(wall.w.Position(b));

    // The top box at the left end goes; the right half of the wall never stirs.
    wall.Pick(wall.high.front());
    for (int i = 0; i < 20; ++i) {
        wall.w.Simulate(FRAME);
        for (int k = Wall::N / 2; k < Wall::N; ++k) EXPECT_TRUE(wall.w.IsSleeping(wall.low[size_t(k)])) << "low " << k;
        for (int k = Wall::N / 2; k + 1 < Wall::N; ++k) EXPECT_TRUE(wall.w.IsSleeping(wall.high[size_t(k)])) << "high " << k;
    }
    // A pick every third of a second, as a quick player makes them, from the same end.
    wall.Pick(wall.high[1]);
    Advance(wall.w, 0.35f);
    wall.Pick(wall.high[2]);
    Advance(wall.w, 0.35f);
    for (int k = Wall::N / 2; k < Wall::N; ++k) EXPECT_TRUE(wall.w.IsSleeping(wall.low[size_t(k)])) << "low " << k;

    Advance(wall.w, 1.5f);
    for (size_t k = 0; k < wall.low.size(); ++k) {
        EXPECT_TRUE(wall.w.IsSleeping(wall.low[k])) << "low " << k;
        EXPECT_LT(Vector3::Distance(wall.w.Position(wall.low[k]), before[k]), 0.01f) << "low " << k;
    }
    for (size_t k = 3; k < wall.high.size(); ++k) {
        EXPECT_TRUE(wall.w.IsSleeping(wall.high[k])) << "high " << k;
        EXPECT_NEAR(wall.w.Position(wall.high[k]).y, 3 * Wall::H, 0.01f) << "high " << k;
    }
}

// However the support goes, what rested on it comes down, even two bodies up.
TEST(PileSleep, ALoadFallsWhenItsSupportGoes) {
    struct Removal {
        const char* name;
        void (*apply)(PhysicsWorld&, BodyId);
    };
    const Removal removals[] = {
        {"picked", [](PhysicsWorld& w, BodyId id) { w.SetKinematic(id, true), w.SetShapeEnabled(id, 0, false); }},
        {"destroyed", [](PhysicsWorld& w, BodyId id) { w.DestroyBody(id); }},
        // Slower than anything that would disturb a neighbour by its motion alone, and kept awake
        // meanwhile (as picks nearby keep a pile awake) so that it does not stop.
        {"slid out slowly", [](PhysicsWorld& w, BodyId id) { w.SetLinearVelocity(id, {0.09f, 0, 0}); }},
    };
    for (const auto& r : removals) {
        SCOPED_TRACE(r.name);
        PhysicsWorld w;
        BodyId floor = AddBox(w, {20, 0.5f, 20}, {0, -0.5f, 0}, true);
        BodyId low = AddBox(w, {0.3f, 0.3f, 0.3f}, {0, 0.3f, 0});
        BodyId mid = AddBox(w, {0.3f, 0.3f, 0.3f}, {0, 0.9f, 0});
        BodyId top = AddBox(w, {0.2f, 0.2f, 0.2f}, {0, 1.4f, 0});
        // Friction would drag the others along with a sliding support.
        for (BodyId b : {floor, low, mid, top}) w.SetMaterial(b, 0, 0);
        Advance(w, 3.0f);
        ASSERT_TRUE(w.IsSleeping(top) && w.IsSleeping(mid) && w.IsSleeping(low));
        r.apply(w, low);
        for (int i = 0; i < 12 * 60; ++i) {
            w.WakeUp(low);
            w.Simulate(FRAME);
        }
        // Down on the floor, or on what came down to it; nothing left hanging where it lay.
        EXPECT_LT(w.Position(mid).y, 0.33f);
        EXPECT_LT(w.Position(top).y, 0.83f);
    }
}

// Woken by its neighbour's going, a body that only leant on it must topple before it may sleep again.
TEST(PileSleep, ABodyLeaningOnOneTakenAwayTopples) {
    for (float lean : {8.0f, 20.0f}) {
        SCOPED_TRACE(lean);
        PhysicsWorld w;
        AddBox(w, {20, 0.5f, 20}, {0, -0.5f, 0}, true);
        // A plank standing on its edge at x = 0, tipped towards a cube whose side holds it up.
        const float t = lean * 3.14159265f / 180;
        const Vector3 centre{0.6f * std::sin(t) + 0.05f * std::cos(t), 0.6f * std::cos(t) + 0.05f * std::sin(t), 0};
        BodyDesc d;
        d.position = centre;
        d.rotation = Quaternion::Euler(0, 0, -lean);
        BodyId plank = w.CreateBody(d);
        w.AddShape(plank, ShapeDesc::Box({0.05f, 0.6f, 0.3f}));
        BodyId cube = AddBox(w, {0.3f, 0.3f, 0.3f}, {2 * centre.x + 0.32f, 0.3f, 0});
        Advance(w, 4.0f);
        ASSERT_TRUE(w.IsSleeping(plank));
        ASSERT_GT(w.Position(plank).y, 0.4f) << "leans on the cube";
        w.DestroyBody(cube);
        Advance(w, 3.0f);
        EXPECT_NEAR(w.Position(plank).y, 0.05f, 0.01f) << "lies flat";
    }
}
