#include "engine/physics/ConvexDistance.h"

#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

using namespace engine;

namespace {

std::unique_ptr<FastHull> MakeHull(const std::vector<btVector3>& points) {
    auto h = std::make_unique<FastHull>();
    for (const auto& p : points) h->addPoint(p, false);
    h->recalcLocalAabb();
    h->Optimize();
    h->setMargin(0.01f);
    return h;
}

std::vector<btVector3> Cube(float half) {
    std::vector<btVector3> v;
    for (float x : {-half, half})
        for (float y : {-half, half})
            for (float z : {-half, half}) v.push_back({x, y, z});
    return v;
}

// The item-like hull of the play box: a flat box with four points pushed out of its sides.
std::vector<btVector3> Item() {
    std::vector<btVector3> v;
    for (float x : {-0.2f, 0.2f})
        for (float y : {-0.15f, 0.15f})
            for (float z : {-0.2f, 0.2f}) v.push_back({x, y, z});
    for (float s : {-1.0f, 1.0f}) v.push_back({0.25f * s, 0, 0}), v.push_back({0, 0, 0.25f * s});
    return v;
}

btTransform Pose(std::mt19937& rng, float spread) {
    std::uniform_real_distribution<float> u(-1, 1);
    btQuaternion q(u(rng), u(rng), u(rng), u(rng));
    if (q.length2() < 1e-3f) q = btQuaternion::getIdentity();
    return btTransform(q.normalized(), btVector3(u(rng), u(rng), u(rng)) * spread);
}

// Bullet's own search, the reference: it can stop early, short of the closest points, so it runs
// from several directions and the nearest answer counts. False when any run finds the cores overlap.
bool Reference(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb,
               float& distance) {
    distance = SIMD_INFINITY;
    for (const btVector3& guess : {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1), btVector3(-1, -1, -1),
                                   (ta.getOrigin() - tb.getOrigin()) * ta.getBasis()}) {
        btGjkEpaSolver2::sResults r;
        if (!btGjkEpaSolver2::Distance(a, ta, b, tb, guess, r)) return false;
        distance = std::min(distance, float((r.witnesses[0] - r.witnesses[1]).length()));
    }
    return true;
}

TEST(FastHullTest, PicksTheCornerBulletPicks) {
    // Axis directions tie four corners of a cube: the first of them must win, as in Bullet.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<btVector3> cloud;
    for (int i = 0; i < 21; ++i) cloud.push_back({u(rng), u(rng), u(rng)});
    for (const auto& points : {Cube(0.5f), Item(), cloud}) {
        auto fast = MakeHull(points);
        btConvexHullShape plain;
        for (int i = 0; i < fast->getNumPoints(); ++i) plain.addPoint(fast->getUnscaledPoints()[i], false);
        plain.recalcLocalAabb();
        plain.setMargin(fast->getMargin());
        ASSERT_TRUE(fast->Fast());
        std::vector<btVector3> dirs = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 1, 0}, {-1, -1, -1}, {0, 0, 0}};
        for (int i = 0; i < 200; ++i) dirs.push_back({u(rng), u(rng), u(rng)});
        for (const auto& d : dirs) {
            EXPECT_EQ(fast->localGetSupportingVertexWithoutMargin(d), plain.localGetSupportingVertexWithoutMargin(d))
                << d.x() << " " << d.y() << " " << d.z();
            EXPECT_EQ(fast->localGetSupportingVertex(d), plain.localGetSupportingVertex(d));
        }
    }
}

TEST(FastHullTest, ScaledOrGrownHullFallsBackToBulletsSearch) {
    auto h = MakeHull(Cube(0.5f));
    h->setLocalScaling(btVector3(2, 1, 1));
    EXPECT_FALSE(h->Fast());
    EXPECT_NEAR(float(h->localGetSupportingVertexWithoutMargin(btVector3(1, 0.1f, 0.1f)).x()), 1.0f, 1e-6f);
    h->setLocalScaling(btVector3(1, 1, 1));
    EXPECT_TRUE(h->Fast());
    h->addPoint(btVector3(3, 0, 0));
    EXPECT_FALSE(h->Fast());
    EXPECT_NEAR(float(h->localGetSupportingVertexWithoutMargin(btVector3(1, 0, 0)).x()), 3.0f, 1e-6f);
}

TEST(CoreDistanceTest, KnownGaps) {
    auto cube = MakeHull(Cube(0.5f));
    btSphereShape ball(0.3f);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));  // its core is 0.5 less the margin
    const float boxCore = 0.5f - float(box.getMargin());
    const btQuaternion turnZ(btVector3(0, 0, 1), SIMD_PI / 4), turnX(btVector3(1, 0, 0), SIMD_PI / 4);
    struct Case {
        const char* name;
        const btConvexShape* a;
        btTransform ta;
        const btConvexShape* b;
        btTransform tb;
        float gap;
    };
    const btTransform id = btTransform::getIdentity();
    const Case cases[] = {
        {"faces", cube.get(), id, cube.get(), btTransform(btQuaternion::getIdentity(), {2, 0, 0}), 1.0f},
        {"corner to face", cube.get(), id, cube.get(), btTransform(turnZ, {2, 0, 0}), 1.5f - std::sqrt(0.5f)},
        {"edge to edge", cube.get(), btTransform(turnX, {0, 0, 0}), cube.get(), btTransform(turnZ, {0, 2, 0}),
         2 - 2 * std::sqrt(0.5f)},
        {"ball over a face", &ball, btTransform(btQuaternion::getIdentity(), {0.1f, 3, 0}), cube.get(), id, 2.5f},
        {"ball by a corner", &ball, btTransform(btQuaternion::getIdentity(), {1.5f, 1.5f, 1.5f}), cube.get(), id,
         std::sqrt(3.0f)},
        {"box under a ball", &box, id, &ball, btTransform(btQuaternion::getIdentity(), {0, -2, 0}), 2 - boxCore},
        {"two balls", &ball, id, &ball, btTransform(btQuaternion::getIdentity(), {0, 1, 1}), std::sqrt(2.0f)},
    };
    for (const auto& c : cases) {
        for (bool warm : {false, true}) {
            CoreStart start;
            btVector3 onA, onB;
            ASSERT_TRUE(CoreDistance(c.a, c.ta, c.b, c.tb, start, onA, onB)) << c.name;
            if (warm) {
                ASSERT_TRUE(CoreDistance(c.a, c.ta, c.b, c.tb, start, onA, onB)) << c.name;
            }
            EXPECT_NEAR(float((onA - onB).length()), c.gap, 1e-4f) << c.name << (warm ? " (again)" : "");
            // The direction kept points from b's core towards a's, in a's frame.
            EXPECT_NEAR(float(start.dir.length()), c.gap, 1e-4f) << c.name;
            EXPECT_GT(float((c.ta.getBasis() * start.dir).dot(onA - onB)), 0) << c.name;
        }
    }
}

TEST(CoreDistanceTest, OverlappingCoresAreLeftToTheFullTest) {
    auto cube = MakeHull(Cube(0.5f));
    btSphereShape ball(0.3f);
    CoreStart start;
    btVector3 onA, onB;
    EXPECT_FALSE(CoreDistance(cube.get(), btTransform::getIdentity(), cube.get(),
                              btTransform(btQuaternion(btVector3(1, 1, 0).normalized(), 0.3f), {0.6f, 0.2f, 0}), start,
                              onA, onB));
    EXPECT_FALSE(CoreDistance(&ball, btTransform(btQuaternion::getIdentity(), {0.2f, 0.1f, 0}), cube.get(),
                              btTransform::getIdentity(), start, onA, onB));
    // Touching cores too: the full test finds the contact's normal.
    EXPECT_FALSE(CoreDistance(cube.get(), btTransform::getIdentity(), cube.get(),
                              btTransform(btQuaternion::getIdentity(), {1, 0, 0}), start, onA, onB));
}

TEST(CoreDistanceTest, MatchesBulletOnRandomPairsAsTheyMove) {
    // Each pair is searched step after step as it drifts and turns, from what the last search kept,
    // as the pile's pairs are; every answer must be as near as Bullet's search from scratch, and exact.
    auto item = MakeHull(Item());
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<btVector3> cloud;
    for (int i = 0; i < 30; ++i) cloud.push_back({0.3f * u(rng), 0.2f * u(rng), 0.25f * u(rng)});
    auto rock = MakeHull(cloud);
    btSphereShape ball(0.2f);
    btBoxShape box(btVector3(0.3f, 0.1f, 0.2f));
    btCylinderShape can(btVector3(0.15f, 0.2f, 0.15f));
    const btConvexShape* shapes[] = {item.get(), rock.get(), &ball, &box, &can};
    int compared = 0, missed = 0;
    for (const btConvexShape* a : shapes)
        for (const btConvexShape* b : shapes)
            for (int pair = 0; pair < 30; ++pair) {
                SCOPED_TRACE(std::string(a->getName()) + " / " + b->getName());
                btTransform ta = Pose(rng, 0.5f), tb = Pose(rng, 0.5f);
                const btTransform drift = Pose(rng, 0.01f);
                const btQuaternion small = btQuaternion::getIdentity().slerp(drift.getRotation(), 0.05f);
                CoreStart start;
                for (int step = 0; step < 20; ++step) {
                    tb = btTransform(small * tb.getRotation(), tb.getOrigin() + drift.getOrigin());
                    float want;
                    const bool apart = Reference(a, ta, b, tb, want) && want > 2e-3f;
                    btVector3 onA, onB;
                    const bool got = CoreDistance(a, ta, b, tb, start, onA, onB);
                    if (!got) start.Clear();
                    if (!apart) continue;
                    // Giving up is safe (the full test runs instead) but costly: it must be rare.
                    if (!got) {
                        ++missed;
                        continue;
                    }
                    // Never further than Bullet's answer (Bullet may stop a little early)...
                    const float gap = float((onA - onB).length());
                    EXPECT_LT(gap, want + 2e-4f) << "pair " << pair;
                    // ...and exact: the points lie on the cores, and the plane across the gap holds
                    // the cores that far apart, so nothing is closer. On a round side the search
                    // stops once the distance is within a ten-thousandth, and the normal can be off
                    // by far more than that (Bullet's own search is off by up to a quarter metre here).
                    const bool round = a == &can || b == &can;
                    const float tol = round ? 3e-3f + 0.1f * gap : 2e-4f + 1e-4f * gap;
                    const btVector3 n = (onA - onB) / gap;
                    const btVector3 farA = ta(a->localGetSupportVertexWithoutMarginNonVirtual(-n * ta.getBasis()));
                    const btVector3 farB = tb(b->localGetSupportVertexWithoutMarginNonVirtual(n * tb.getBasis()));
                    EXPECT_NEAR(float(n.dot(onA - farA)), 0, tol) << "pair " << pair;
                    EXPECT_NEAR(float(n.dot(farB - onB)), 0, tol) << "pair " << pair;
                    EXPECT_GT(float(n.dot(farA - farB)), gap - tol) << "pair " << pair;
                    ++compared;
                }
            }
    EXPECT_GT(compared, 3000);
    EXPECT_LT(missed, compared / 200);
}

TEST(CoreDistanceTest, KeptCornersOfAnotherShapeAreIgnored) {
    // A start kept for a bigger hull names corners this one lacks.
    auto cube = MakeHull(Cube(0.5f));
    CoreStart start;
    start.count = 4;
    for (int i = 0; i < 4; ++i) start.onA[i] = (unsigned char)(200 + i), start.onB[i] = (unsigned char)(7 - i);
    btVector3 onA, onB;
    ASSERT_TRUE(CoreDistance(cube.get(), btTransform::getIdentity(), cube.get(),
                             btTransform(btQuaternion::getIdentity(), {0, 3, 0}), start, onA, onB));
    EXPECT_NEAR(float((onA - onB).length()), 2.0f, 1e-4f);
}

}  // namespace

namespace {

TEST(PlaneGapTest, AgreesWithBulletsSupportWithMargins) {
    auto item = MakeHull(Item());
    btSphereShape ball(0.2f);
    btBoxShape box(btVector3(0.3f, 0.1f, 0.2f));  // a box's margin squares its corners: Bullet's path
    const btConvexShape* shapes[] = {item.get(), &ball, &box};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    for (const btConvexShape* a : shapes)
        for (const btConvexShape* b : shapes)
            for (int i = 0; i < 50; ++i) {
                const btTransform ta = Pose(rng, 1), tb = Pose(rng, 1);
                const btVector3 n = btVector3(u(rng), u(rng), u(rng)).normalized();
                const btVector3 onA = ta(a->localGetSupportingVertex(n * ta.getBasis()));
                const btVector3 onB = tb(b->localGetSupportingVertex(-n * tb.getBasis()));
                EXPECT_NEAR(float(PlaneGap(a, ta, b, tb, n)), float(n.dot(onB - onA)), 1e-5f)
                    << a->getName() << " / " << b->getName();
            }
}

}  // namespace
