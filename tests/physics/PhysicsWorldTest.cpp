/*
 * Drives PhysicsWorld directly by body id, without engine, objects or transforms. A test builds a
 * world of its own, adds bodies and shapes, advances it in frames of 1/60 s and reads back
 * positions, velocities, sleep state or ray hits. Box shapes take half extents here, so a value of
 * 0.5 means an edge of 1. Body settings are the one thing shared between worlds, and the test that
 * changes them puts them back.
 */
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/core/Log.h"
#include "engine/physics/BodySettings.h"

using namespace engine;

namespace {

// The frame time handed to Simulate, which splits it into fixed steps of its own.
constexpr float FRAME = 1.0f / 60.0f;

// Rounds the frame count, because cutting off a quotient that lands just below a whole number
// would lose a frame. 3 s gives 180 frames.
void Advance(PhysicsWorld& w, float seconds) {
    for (int i = 0, n = int(std::lround(seconds / FRAME)); i < n; ++i) w.Simulate(FRAME);
}

// The position is that of the body; a shape may carry a further offset from it.
BodyId AddStatic(PhysicsWorld& w, const ShapeDesc& shape, Vector3 at = {}) {
    BodyDesc d;
    d.type = BodyType::Static;
    d.position = at;
    BodyId id = w.CreateBody(d);
    w.AddShape(id, shape);
    return id;
}

// A floor whose top face is at y = 0.
BodyId AddFloor(PhysicsWorld& w) { return AddStatic(w, ShapeDesc::Box({20, 0.5f, 20}), {0, -0.5f, 0}); }

// The type is left at its default, which is a body that falls.
BodyId AddDynamic(PhysicsWorld& w, const ShapeDesc& shape, Vector3 at, float mass = 1) {
    BodyDesc d;
    d.mass = mass;
    d.position = at;
    BodyId id = w.CreateBody(d);
    w.AddShape(id, shape);
    return id;
}

// The eight corners of a cube whose edge is 2 * h.
std::vector<Vector3> CubePoints(float h) {
    std::vector<Vector3> p;
    for (float x : {-h, h})
        for (float y : {-h, h})
            for (float z : {-h, h}) p.push_back({x, y, z});
    return p;
}

}  // namespace

// One shape to drop, and where it should come to lie.
struct RestCase {
    const char* name;
    ShapeDesc shape;
    float restHeight;  // height of the body's origin once it lies still on the floor
};

// The height is read twice: after one second the body must have landed, and four seconds later it
// must not have sunk and must be asleep.
TEST(PhysicsWorld, EveryShapeFallsOntoTheFloorAndComesToRest) {
    const RestCase cases[] = {
        {"box", ShapeDesc::Box({0.5f, 0.25f, 0.5f}), 0.25f},
        {"sphere", ShapeDesc::Sphere(0.4f), 0.4f},
        {"capsule lying along x", ShapeDesc::Capsule(0.25f, 1.5f, 0), 0.25f},
        {"cylinder on its end", ShapeDesc::Cylinder(0.5f, 0.6f), 0.3f},
        {"cone on its base", ShapeDesc::Cone(0.5f, 0.6f), 0.3f},
        {"hull", ShapeDesc::ConvexHull(CubePoints(0.3f)), 0.3f},
        {"compound of two boxes", ShapeDesc::Compound({ShapeDesc::Box({0.3f, 0.3f, 0.3f}, {-0.3f, 0, 0}),
                                                       ShapeDesc::Box({0.3f, 0.3f, 0.3f}, {0.3f, 0, 0})}), 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        AddFloor(w);
        BodyId b = AddDynamic(w, c.shape, {0, 2, 0});
        // A compound counts as one shape, whatever the number of its parts.
        ASSERT_EQ(w.ShapeCount(b), 1);
        Advance(w, 1.0f);
        EXPECT_NEAR(w.Position(b).y, c.restHeight, 0.03f);
        Advance(w, 4.0f);
        EXPECT_NEAR(w.Position(b).y, c.restHeight, 0.03f);
        EXPECT_LT(w.LinearVelocity(b).Magnitude(), 0.05f);
        EXPECT_TRUE(w.IsSleeping(b));
    }
}

TEST(PhysicsWorld, BodiesTakeTheSettingsRegisteredForTheirShape) {
    // Registered settings outlast a single world, so the destructor puts the defaults back even if
    // the test is left early.
    struct Reset {
        ~Reset() { BodySettings::ResetAll(); }
    } reset;
    // Builds a new world on each call, so its bodies are made with the settings registered just
    // before. The hull shows the margin and the ball shows the sleep limits.
    auto restingHull = [] {
        PhysicsWorld w;
        AddFloor(w);
        BodyId hull = AddDynamic(w, ShapeDesc::ConvexHull(CubePoints(0.3f)), {0, 1, 0});
        BodyId ball = AddDynamic(w, ShapeDesc::Sphere(0.3f), {2, 1, 0});
        Advance(w, 4.0f);
        return std::pair{w.Position(hull).y, w.IsSleeping(ball)};
    };
    const auto [height, ballSleeps] = restingHull();
    // The margin adds to the hull's half height: 0.3 + 0.01 = 0.31. With the thicker margin below
    // it is 0.3 + 0.06 = 0.36.
    EXPECT_NEAR(height, 0.31f, 0.01f);
    EXPECT_TRUE(ballSleeps);

    BodySettings thick = BodySettings::For(ShapeType::ConvexHull);
    thick.margin = 0.06f;
    BodySettings::Register(ShapeType::ConvexHull, thick);
    BodySettings restless;
    // With both limits at zero, the ball stays awake even when it lies still.
    restless.sleepSpeed = restless.sleepSpin = 0;
    BodySettings::Register(ShapeType::Sphere, restless);
    const auto [thickHeight, restlessSleeps] = restingHull();
    EXPECT_NEAR(thickHeight, 0.36f, 0.01f);
    EXPECT_FALSE(restlessSleeps);

    Log::SetEchoToStderr(false);
    BodySettings bad;
    bad.margin = -1;
    BodySettings::Register(ShapeType::Box, bad);
    // The margin is made valid again, so the second refusal can come only from the NaN.
    bad.margin = 0.01f;
    bad.sleepSpin = std::nanf("");
    BodySettings::Register(ShapeType::Box, bad);
    Log::SetEchoToStderr(true);
    // Both bad settings must be refused as a whole, leaving the box at its defaults.
    EXPECT_EQ(BodySettings::For(ShapeType::Box), BodySettings::Default(ShapeType::Box));

    BodySettings::ResetAll();
    EXPECT_EQ(BodySettings::For(ShapeType::ConvexHull).margin, 0.01f);
}

TEST(PhysicsWorld, PlaneFloorHoldsBodiesAndRaysHitIt) {
    PhysicsWorld w;
    // The plane holds the points where normal · p equals the offset: 2 * y = 2 gives y = 1. The
    // ball then rests at 1.5, and the ray from y = 5 travels 4.
    BodyId floor = AddStatic(w, ShapeDesc::Plane({0, 2, 0}, 2));  // y = 1, normal not unit on purpose
    BodyId b = AddDynamic(w, ShapeDesc::Sphere(0.5f), {0, 4, 0});
    Advance(w, 2.0f);
    EXPECT_NEAR(w.Position(b).y, 1.5f, 0.03f);
    auto hit = w.Raycast({3, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, floor);
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
}

TEST(PhysicsWorld, KinematicBodiesDoNotFallAndMoveOnlyWhenTold) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId k = AddDynamic(w, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {0, 3, 0});
    w.SetKinematic(k, true);
    Advance(w, 1.0f);
    // Compared exactly, because a kinematic body must not move at all by itself.
    EXPECT_EQ(w.Position(k), (Vector3{0, 3, 0}));
    EXPECT_TRUE(w.IsKinematic(k));
    EXPECT_FALSE(w.IsDynamic(k));

    // Forces and velocities are for moving bodies only.
    w.AddImpulse(k, {5, 0, 0});
    w.SetLinearVelocity(k, {5, 0, 0});
    Advance(w, 0.5f);
    EXPECT_EQ(w.Position(k), (Vector3{0, 3, 0}));

    Quaternion turned = Quaternion::Euler(0, 90, 0);
    w.SetTransform(k, {1, 4, 2}, turned);
    Advance(w, 0.5f);
    EXPECT_EQ(w.Position(k), (Vector3{1, 4, 2}));
    EXPECT_LT(Quaternion::Angle(w.Rotation(k), turned), 0.1f);

    // Back to dynamic: it falls from rest.
    w.SetKinematic(k, false);
    // The push and the velocity given while it was kinematic must not come back once it is dynamic
    // again.
    EXPECT_EQ(w.LinearVelocity(k), Vector3{});
    Advance(w, 2.0f);
    EXPECT_NEAR(w.Position(k).y, 0.5f, 0.03f);
}

TEST(PhysicsWorld, MovingKinematicBodyPushesWhatStandsInItsWay) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId pusher = AddDynamic(w, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {-2, 0.5f, 0});
    w.SetKinematic(pusher, true);
    BodyId crate = AddDynamic(w, ShapeDesc::Box({0.4f, 0.4f, 0.4f}), {0, 0.4f, 0});
    Advance(w, 3.0f);  // the crate settles and sleeps
    // The crate must be asleep first, so that the pusher also has to wake it.
    ASSERT_TRUE(w.IsSleeping(crate));

    for (int i = 1; i <= 60; ++i) {  // 2 units a second, for a second
        w.MoveKinematic(pusher, {-2 + 2.0f * float(i) / 60.0f, 0.5f, 0}, {});
        w.Simulate(FRAME);
    }
    EXPECT_NEAR(w.Position(pusher).x, 0.0f, 1e-4f);
    // The pusher's front face ends at 0.5, so the crate, 0.4 to each side, belongs near 0.9. The
    // limit leaves some slack for contact.
    EXPECT_GT(w.Position(crate).x, 0.8f);  // pushed ahead, not passed through
}

TEST(PhysicsWorld, SwitchingToKinematicMidFallStopsTheBody) {
    PhysicsWorld w;
    BodyId b = AddDynamic(w, ShapeDesc::Sphere(0.5f), {0, 10, 0});
    Advance(w, 0.5f);
    // Makes sure the body is really falling, so that the switch has some speed to take away.
    ASSERT_LT(w.LinearVelocity(b).y, -3.0f);
    w.SetKinematic(b, true);
    Vector3 held = w.Position(b);
    Advance(w, 1.0f);
    EXPECT_EQ(w.Position(b), held);
}

// A mass and a push. The same push is used first as an impulse and then as a change of velocity.
struct ImpulseCase {
    float mass;
    Vector3 push;
};

TEST(PhysicsWorld, ImpulseChangesVelocityByPushOverMassAndVelocityChangeIgnoresMass) {
    // For mass 2 and push (4, 0, -2) the impulse gives (2, 0, -1), and the velocity change then
    // adds the whole push, making (6, 0, -3).
    for (const ImpulseCase& c : {ImpulseCase{1, {0, 2, 0}}, ImpulseCase{2, {4, 0, -2}}, ImpulseCase{0.25f, {-1, 2, 1}}}) {
        SCOPED_TRACE(c.mass);
        PhysicsWorld w;
        BodyDesc d;
        d.mass = c.mass;
        // Without gravity the velocity changes only through the calls under test.
        d.useGravity = false;
        BodyId b = w.CreateBody(d);
        w.AddShape(b, ShapeDesc::Sphere(0.5f));

        w.AddImpulse(b, c.push);
        Vector3 v = w.LinearVelocity(b);
        Vector3 expected = c.push / c.mass;
        EXPECT_NEAR(v.x, expected.x, 1e-4f);
        EXPECT_NEAR(v.y, expected.y, 1e-4f);
        EXPECT_NEAR(v.z, expected.z, 1e-4f);

        w.AddVelocityChange(b, c.push);
        v = w.LinearVelocity(b);
        EXPECT_NEAR(v.x, expected.x + c.push.x, 1e-4f);
        EXPECT_NEAR(v.y, expected.y + c.push.y, 1e-4f);

        // The body then travels at that speed.
        Vector3 before = w.Position(b);
        Advance(w, 1.0f);
        EXPECT_NEAR((w.Position(b) - before).x, v.x, 1e-2f);
    }
}

TEST(PhysicsWorld, ImpulseWakesASleepingBody) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId b = AddDynamic(w, ShapeDesc::Box({0.3f, 0.3f, 0.3f}), {0, 0.3f, 0});
    Advance(w, 3.0f);
    ASSERT_TRUE(w.IsSleeping(b));
    // The push must wake the body within the call itself; a body left asleep would not move in the
    // next steps.
    w.AddImpulse(b, {0, 2, 0});
    EXPECT_FALSE(w.IsSleeping(b));
    Advance(w, 0.1f);
    // After 0.1 s at 2 units a second, less a little for gravity, the box is near 0.45, up from
    // 0.3.
    EXPECT_GT(w.Position(b).y, 0.4f);
}

// A world where everything sleeps is not stepped at all; whatever disturbs it must still be felt.
TEST(PhysicsWorld, SleepingWorldFeelsEveryDisturbance) {
    // `apply` disturbs the sleeping world, and `felt` tells a second later whether that had its
    // effect.
    struct Disturbance {
        const char* name;
        void (*apply)(PhysicsWorld&, BodyId);
        bool (*felt)(PhysicsWorld&, BodyId);
    };
    // The cases use ids as plain numbers: the floor is 1, the box 2, and a body added later 3. The
    // dropped body should lie on the box at 0.6 + 0.2 = 0.8.
    const Disturbance cases[] = {
        {"a body dropped onto it",
         [](PhysicsWorld& w, BodyId) { AddDynamic(w, ShapeDesc::Box({0.2f, 0.2f, 0.2f}), {0, 1.5f, 0}); },
         [](PhysicsWorld& w, BodyId) { return std::fabs(w.Position(3).y - 0.8f) < 0.03f; }},
        {"a kinematic body moved into it",
         [](PhysicsWorld& w, BodyId) {
             BodyDesc d;
             d.kinematic = true;
             d.position = {-2, 0.3f, 0};
             BodyId k = w.CreateBody(d);
             w.AddShape(k, ShapeDesc::Box({0.3f, 0.3f, 0.3f}));
             // The target puts the body's right face at -0.5 + 0.3 = -0.2, which is 0.1 inside the
             // box's left side at -0.3, so the box has to give way to about x = 0.1.
             w.MoveKinematic(k, {-0.5f, 0.3f, 0}, {});
         },
         [](PhysicsWorld& w, BodyId b) { return w.Position(b).x > 0.05f; }},
        {"gravity turned",
         [](PhysicsWorld& w, BodyId) { w.SetGravity({-30, -9.81f, 0}); },
         [](PhysicsWorld& w, BodyId b) { return w.Position(b).x < -0.5f; }},
        {"its floor switched off",
         [](PhysicsWorld& w, BodyId) { w.SetShapeEnabled(1, 0, false); },
         [](PhysicsWorld& w, BodyId b) { return w.Position(b).y < -0.5f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        // Checked because one case switches off the floor by its number.
        ASSERT_EQ(AddFloor(w), 1u);
        BodyId box = AddDynamic(w, ShapeDesc::Box({0.3f, 0.3f, 0.3f}), {0, 0.3f, 0});
        Advance(w, 3.0f);
        ASSERT_TRUE(w.IsSleeping(box));
        // A further second with everything asleep, so the disturbance meets a world that has
        // stopped stepping.
        Advance(w, 1.0f);
        c.apply(w, box);
        Advance(w, 1.0f);
        EXPECT_TRUE(c.felt(w, box)) << "box at " << w.Position(box);
    }
}

TEST(PhysicsWorld, DisabledShapeIsNotHitByRaysAndDoesNotCollide) {
    PhysicsWorld w;
    BodyId floor = AddFloor(w);
    BodyId b = AddDynamic(w, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {0, 3, 0});
    w.SetKinematic(b, true);
    const Vector3 eye{0, 3, -10}, ahead{0, 0, 1};

    // Shows that the ray hits while the shape is on, so the miss below is due to switching it off.
    ASSERT_TRUE(w.Raycast(eye, ahead));
    w.SetShapeEnabled(b, 0, false);
    EXPECT_FALSE(w.IsShapeEnabled(b, 0));
    EXPECT_FALSE(w.Raycast(eye, ahead));
    w.SetShapeEnabled(b, 0, true);
    auto hit = w.Raycast(eye, ahead);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, b);

    // A body without a working shape still falls, straight through the floor.
    w.SetKinematic(b, false);
    // The body is dynamic again but has no working shape: gravity still moves it, and nothing can
    // stop it.
    w.SetShapeEnabled(b, 0, false);
    Advance(w, 1.5f);
    EXPECT_LT(w.Position(b).y, -1.0f);

    // With the floor's own shape off, nothing rests on it either.
    w.SetShapeEnabled(floor, 0, false);
    // Placed to the side, clear of the body that fell earlier.
    BodyId c = AddDynamic(w, ShapeDesc::Sphere(0.5f), {5, 1, 0});
    Advance(w, 1.0f);
    EXPECT_LT(w.Position(c).y, -1.0f);
    // This ray passes beside the ball and could meet only the floor, whose shape is off.
    EXPECT_FALSE(w.Raycast({8, 5, 0}, {0, -1, 0}));
}

TEST(PhysicsWorld, RemovingASupportWakesWhatRestsOnIt) {
    struct Removal {
        const char* name;
        // Takes the support away in one particular way; the body on top must fall the same
        // distance after each.
        void (*apply)(PhysicsWorld&, BodyId);
    };
    const Removal removals[] = {
        {"shape off", [](PhysicsWorld& w, BodyId id) { w.SetShapeEnabled(id, 0, false); }},
        {"destroyed", [](PhysicsWorld& w, BodyId id) { w.DestroyBody(id); }},
        {"out of the world", [](PhysicsWorld& w, BodyId id) { w.SetInWorld(id, false); }},
        {"teleported away", [](PhysicsWorld& w, BodyId id) { w.SetTransform(id, {10, 0.5f, 0}, {}); }},
    };
    for (const auto& r : removals) {
        SCOPED_TRACE(r.name);
        PhysicsWorld w;
        AddFloor(w);
        BodyId low = AddDynamic(w, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {0, 0.5f, 0});
        // The lower box ends at y = 1, so 1 + 0.3 puts this one on it. Without the support it
        // comes down to 0.3.
        BodyId top = AddDynamic(w, ShapeDesc::Box({0.3f, 0.3f, 0.3f}), {0, 1.3f, 0});
        Advance(w, 4.0f);
        // A body still awake would fall in any case, so this makes sure that the removal is what
        // wakes it.
        ASSERT_TRUE(w.IsSleeping(top));
        r.apply(w, low);
        Advance(w, 1.0f);
        EXPECT_NEAR(w.Position(top).y, 0.3f, 0.03f);
    }
}

// A pick wakes a whole pile though nearly all of it lies still: kept awake, a stack must neither
// sink nor creep, must catch what lands on it, and must push out what is put into it.
TEST(PhysicsWorld, StackKeptAwakeHoldsCatchesAndPushesOut) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId low = AddDynamic(w, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {0, 0.5f, 0});
    BodyId mid = AddDynamic(w, ShapeDesc::Cylinder(0.4f, 0.6f), {0, 1.3f, 0});
    BodyId ball = AddDynamic(w, ShapeDesc::Sphere(0.3f), {-0.85f, 0.3f, 0});
    BodyId side = AddDynamic(w, ShapeDesc::Box({0.3f, 0.3f, 0.3f}), {0.85f, 0.3f, 0});
    const BodyId all[] = {low, mid, ball, side};
    // Wakes the four bodies before each frame, so that falling asleep cannot hide a slow drift.
    auto awake = [&](float seconds) {
        for (int i = 0, n = int(std::lround(seconds / FRAME)); i < n; ++i) {
            for (BodyId b : all) w.WakeUp(b);
            w.Simulate(FRAME);
        }
    };
    awake(2.0f);
    // The pile gets two seconds to settle, and these positions are what the long run is measured
    // against.
    const Vector3 rest[] = {w.Position(low), w.Position(mid), w.Position(ball), w.Position(side)};
    // The cylinder stands on the low box: 1 + 0.6 / 2 = 1.3.
    EXPECT_NEAR(rest[1].y, 1.3f, 0.03f);
    awake(20.0f);  // a player picking without a break keeps a pile awake that long
    // Over 20 s no body may move by 0.01, which rules out slow sinking as well as sideways creep.
    for (int i = 0; i < 4; ++i) EXPECT_LT(Vector3::Distance(w.Position(all[i]), rest[i]), 0.01f) << "body " << i;

    BodyId drop = AddDynamic(w, ShapeDesc::Box({0.2f, 0.2f, 0.2f}), {0.85f, 2.5f, 0});
    awake(2.0f);
    // The side box ends at y = 0.6, and half the dropped box's height makes 0.8.
    EXPECT_NEAR(w.Position(drop).y, 0.8f, 0.03f) << "lands on the side box";

    // A quarter sunk into the low box's side: the two are pushed apart at once.
    w.SetTransform(side, {0.65f, 0.3f, 0}, {});
    // Free space between the two boxes along x, where 0.8 is the sum of their half widths, 0.3 +
    // 0.5. Negative means overlap: with the low box at 0 it starts at 0.65 - 0.8 = -0.15.
    auto gap = [&] { return w.Position(side).x - w.Position(low).x - 0.8f; };
    awake(0.1f);
    EXPECT_GT(gap(), -0.05f);
    awake(0.5f);
    // The overlap must be nearly gone 0.6 s after the move, though contact may keep a trace of it.
    EXPECT_GT(gap(), -0.01f);
}

TEST(PhysicsWorld, RayCastReportsTheNearestHit) {
    PhysicsWorld w;
    BodyId farBox = AddStatic(w, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {0, 0, 10});
    BodyId nearBox = AddStatic(w, ShapeDesc::Box({0.5f, 0.5f, 0.5f}), {0, 0, 5});
    BodyId rest = AddStatic(w, ShapeDesc::Sphere(1), {0, 0, 20});

    auto hit = w.Raycast({0, 0, 0}, {0, 0, 3});  // direction need not be unit length
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, nearBox);
    EXPECT_EQ(hit->shape, 0);
    // The distance is in world units, not in multiples of the direction: the front face is at 5 -
    // 0.5 = 4.5, although the direction has length 3.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
    // The normal points back at the ray's start.
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);

    // From the other side the order flips.
    hit = w.Raycast({0, 0, 30}, {0, 0, -1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, rest);

    // The nearest face is 4.5 away, just beyond the limit of 4.
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {0, 0, 1}, 4.0f)) << "out of reach";
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {0, 0, 0})) << "no direction";

    // Ignore-raycast layer and explicit masks.
    w.SetLayer(nearBox, PhysicsWorld::IGNORE_RAYCAST_LAYER);
    // The ray goes through the ignored box and reports the one behind, as if the first were not
    // there.
    hit = w.Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, farBox);
    hit = w.Raycast({0, 0, 0}, {0, 0, 1}, 100, PhysicsWorld::ALL_LAYERS);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, nearBox);
}

TEST(PhysicsWorld, RayHitNamesTheShapeOfABodyWithSeveralShapes) {
    PhysicsWorld w;
    BodyDesc d;
    d.type = BodyType::Static;
    BodyId b = w.CreateBody(d);
    int left = w.AddShape(b, ShapeDesc::Box({0.5f, 0.5f, 0.5f}, {-2, 0, 0}));
    // The compound gets one index for both balls, which sit at y = 1 and y = -1 around x = 2.
    int right = w.AddShape(b, ShapeDesc::Compound({ShapeDesc::Sphere(0.5f, {0, 1, 0}), ShapeDesc::Sphere(0.5f, {0, -1, 0})},
                                                  {2, 0, 0}));
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    ASSERT_NE(left, right);

    // Looks along z at a point of the xy plane and returns the index of the shape there, or -1 for
    // a miss.
    auto hitAt = [&](float x, float y) {
        auto h = w.Raycast({x, y, -10}, {0, 0, 1});
        return h ? h->shape : -1;
    };
    EXPECT_EQ(hitAt(-2, 0), left);
    EXPECT_EQ(hitAt(2, 1), right);
    EXPECT_EQ(hitAt(2, -1), right);
    // Goes between the two balls, which end at y = 0.5 and y = -0.5.
    EXPECT_EQ(hitAt(2, 0), -1);

    w.SetShapeEnabled(b, left, false);
    EXPECT_EQ(hitAt(-2, 0), -1);
    // An index from AddShape has to stay valid while other shapes of the body are switched off and
    // on.
    EXPECT_EQ(hitAt(2, -1), right) << "child indices shift when a shape goes off";
}

TEST(PhysicsWorld, ScaleResizesTheShapes) {
    PhysicsWorld w;
    BodyId b = AddStatic(w, ShapeDesc::Box({0.5f, 0.5f, 0.5f}));
    w.SetScale(b, {2, 2, 2});
    auto hit = w.Raycast({0, 0, -10}, {0, 0, 1});
    ASSERT_TRUE(hit);
    // The half extent 0.5 doubles to 1, so the face is met after 10 - 1 = 9.
    EXPECT_NEAR(hit->distance, 9.0f, 1e-3f);
    // A scale of zero on one axis is accepted, but the shape can no longer be hit.
    w.SetScale(b, {1, 1, 0});  // flattened to nothing
    EXPECT_FALSE(w.Raycast({0, 0, -10}, {0, 0, 1}));
}

TEST(PhysicsWorld, StepsAreFixedAndALongFrameIsBounded) {
    // A step of 1/120 s and at most 8 steps per call. Simulate returns how many steps it ran.
    PhysicsWorld w(1.0f / 120.0f, 8);
    EXPECT_EQ(w.Simulate(1.0f / 240.0f), 0);
    // Half a step was carried over from the call before, and the two halves make one.
    EXPECT_EQ(w.Simulate(1.0f / 240.0f), 1) << "short frames add up";
    EXPECT_EQ(w.Simulate(1.0f / 60.0f), 2);
    // Ten seconds would be 1200 steps; the limit cuts them to 8.
    EXPECT_EQ(w.Simulate(10.0f), 8);
    EXPECT_EQ(w.Simulate(1.0f / 60.0f), 2) << "the dropped time is not caught up later";
    // Negative and NaN times run no step.
    EXPECT_EQ(w.Simulate(-1.0f), 0);
    EXPECT_EQ(w.Simulate(std::nanf("")), 0);
}

TEST(PhysicsWorld, UnusableShapesAreRefusedAndUnknownBodiesIgnored) {
    Log::SetEchoToStderr(false);
    PhysicsWorld w;
    BodyId b = w.CreateBody({});
    // Each entry breaks one rule, such as a zero or negative size, a NaN, an axis outside 0 to 2,
    // or points without volume. In the last, one bad part makes the whole compound fail.
    const ShapeDesc bad[] = {
        ShapeDesc::Box({0, 1, 1}),
        ShapeDesc::Sphere(-1),
        ShapeDesc::Sphere(std::nanf("")),
        ShapeDesc::Capsule(0.5f, 1, 3),
        ShapeDesc::ConvexHull({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
        ShapeDesc::ConvexHull({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}),  // flat
        ShapeDesc::Plane({0, 1, 0}, 0),                                     // on a dynamic body
        ShapeDesc::Compound({}),
        ShapeDesc::Compound({ShapeDesc::Sphere(1), ShapeDesc::Box({1, -1, 1})}),
    };
    for (const auto& s : bad) EXPECT_EQ(w.AddShape(b, s), -1);
    // A refused shape must leave nothing behind on the body.
    EXPECT_EQ(w.ShapeCount(b), 0);
    Log::SetEchoToStderr(true);

    // An id that was never handed out. Changes to it do nothing, AddShape returns -1, and its
    // position reads as zero.
    const BodyId ghost = 9999;
    w.SetKinematic(ghost, true);
    w.AddImpulse(ghost, {1, 1, 1});
    w.SetShapeEnabled(ghost, 0, false);
    w.DestroyBody(ghost);
    EXPECT_EQ(w.AddShape(ghost, ShapeDesc::Sphere(1)), -1);
    EXPECT_EQ(w.Position(ghost), Vector3{});
    // Only the body made at the start exists; calls with the unknown id must not create one.
    EXPECT_EQ(w.BodyCount(), 1u);
}

// The parameter is the length of the world's fixed step.
class PlayBoxTest : public ::testing::TestWithParam<float> {};

// At the default step and at the level's longer one.
TEST_P(PlayBoxTest, TwoHundredFiftyItemsSettleInAWalledBoxWithoutTunnelling) {
    // The play box: floor top at y = -3, walls around the spawn volume.
    const float floorTop = -3, minX = -2.6f, maxX = 2.6f, minZ = -1.6f, maxZ = 4.1f;
    // Bodies move further per step when it is longer, which makes it easier to pass through a wall
    // in one go.
    PhysicsWorld w(GetParam());
    AddStatic(w, ShapeDesc::Box({4, 0.5f, 4}), {0, floorTop - 0.5f, 1.25f});
    // Half a unit thick to each side and centred 0.5 outside the limit, so the inner face lies
    // exactly at minX. The other walls are placed the same way.
    AddStatic(w, ShapeDesc::Box({0.5f, 4, 4}), {minX - 0.5f, 0, 1.25f});
    AddStatic(w, ShapeDesc::Box({0.5f, 4, 4}), {maxX + 0.5f, 0, 1.25f});
    AddStatic(w, ShapeDesc::Box({4, 4, 0.5f}), {0, 0, minZ - 0.5f});
    AddStatic(w, ShapeDesc::Box({4, 4, 0.5f}), {0, 0, maxZ + 0.5f});

    // A fixed seed repeats the same start positions and pushes on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    // The ranges end at least 0.5 inside the floor and the walls, so an item found outside has
    // gone through something. Items may overlap each other at the start.
    std::uniform_real_distribution<float> ux(-2, 2), uy(-2.5f, 1), uz(-1, 3.5f), deg(0, 179);
    const ShapeDesc kinds[] = {ShapeDesc::Box({0.2f, 0.15f, 0.25f}), ShapeDesc::Sphere(0.2f),
                               ShapeDesc::ConvexHull(CubePoints(0.2f)), ShapeDesc::Cylinder(0.2f, 0.3f),
                               ShapeDesc::Capsule(0.12f, 0.5f, 2)};
    std::vector<BodyId> items;
    for (int i = 0; i < 250; ++i) {
        BodyDesc d;
        d.position = {ux(rng), uy(rng), uz(rng)};
        d.rotation = Quaternion::Euler(deg(rng), deg(rng), deg(rng));
        BodyId id = w.CreateBody(d);
        // Goes through the five shapes in turn, which gives 50 items of each.
        w.AddShape(id, kinds[i % 5]);
        items.push_back(id);
    }
    // The shuffle's kind of push halfway through, to stress the floor once more.
    Advance(w, 3.0f);
    std::uniform_real_distribution<float> side(-1, 1), lift(1, 2);
    for (BodyId id : items) w.AddImpulse(id, {side(rng), lift(rng), side(rng)});
    Advance(w, 9.0f);

    int still = 0;
    for (BodyId id : items) {
        Vector3 p = w.Position(id);
        // The centre is compared, so an item pressed slightly into the floor passes, while one
        // that has sunk by half does not.
        EXPECT_GT(p.y, floorTop) << "body " << id;
        EXPECT_TRUE(p.x > minX && p.x < maxX && p.z > minZ && p.z < maxZ) << "body " << id << " at " << p;
        if (w.LinearVelocity(id).Magnitude() < 0.1f) ++still;
    }
    // Five of the 250 may still be moving a little; the position checks above allow no exception.
    EXPECT_GE(still, 245);
}

// Runs the whole test once for each of the two step lengths.
INSTANTIATE_TEST_SUITE_P(Steps, PlayBoxTest, ::testing::Values(PhysicsWorld::DEFAULT_FIXED_STEP, 1.0f / 60.0f));
