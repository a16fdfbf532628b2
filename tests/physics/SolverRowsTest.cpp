/*
 * Checks SolveRow against Bullet's own row solver on 2000 pseudo-random rows. Each round builds
 * two bodies and a constraint, copies all three, then solves one set with Bullet and the other
 * with SolveRow. The returned value, the accumulated impulse and both bodies' velocity changes
 * must then agree within 1e-5. The generator's seed is fixed, so draws keep their order from run
 * to run, and a failure prints the round it came from.
 */
#include "engine/physics/SolverRows.h"

#include <gtest/gtest.h>

#include <random>

using namespace engine;

namespace {

// Bullet's own rows, the reference.
struct BulletRows : btSequentialImpulseConstraintSolver {
    btScalar Row(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, bool upper) {
        return upper ? resolveSingleConstraintRowGeneric(a, b, c) : resolveSingleConstraintRowLowerLimit(a, b, c);
    }
};

btVector3 Random(std::mt19937& rng, float scale) {
    std::uniform_real_distribution<float> u(-scale, scale);
    return {u(rng), u(rng), u(rng)};
}

// One body in four may turn about y only, so rows that ignore the angular factor give a different
// angular velocity.
btSolverBody Body(std::mt19937& rng, btRigidBody* original) {
    btSolverBody b;
    b.m_deltaLinearVelocity = Random(rng, 1);
    b.m_deltaAngularVelocity = Random(rng, 2);
    b.m_invMass = btVector3(1, 1, 1) * std::uniform_real_distribution<float>(0.2f, 2)(rng);
    b.m_linearFactor = btVector3(1, 1, 1);
    b.m_angularFactor = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? btVector3(0, 1, 0) : btVector3(1, 1, 1);
    b.m_originalBody = original;
    return b;
}

TEST(SolverRowsTest, RowsMatchBulletsRows) {
    // Both limits and the lower one only, clamped or not, a fixed body on either side.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0, 1);
    btRigidBody anyBody(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, nullptr));
    BulletRows bullet;
    int clamped = 0;
    for (int i = 0; i < 2000; ++i) {
        // The two periods are coprime, so all pairings occur; both pointers are null once in 35
        // rounds, first at i = 31.
        btSolverBody a = Body(rng, i % 7 == 3 ? nullptr : &anyBody), b = Body(rng, i % 5 == 1 ? nullptr : &anyBody);
        btSolverConstraint c;
        const btVector3 n = Random(rng, 1).normalized();
        c.m_contactNormal1 = n;
        c.m_contactNormal2 = -n;
        c.m_relpos1CrossNormal = Random(rng, 0.3f);
        c.m_relpos2CrossNormal = Random(rng, 0.3f);
        c.m_angularComponentA = Random(rng, 0.5f);
        c.m_angularComponentB = Random(rng, 0.5f);
        c.m_jacDiagABInv = 0.2f + u(rng);
        c.m_rhs = 2 * u(rng) - 0.5f;
        c.m_cfm = u(rng) < 0.5f ? 0 : 0.01f * u(rng);
        c.m_appliedImpulse = u(rng) * 0.5f;
        // Lower is at most 0 and upper at least 0.1, so the range is never inverted. The starting
        // impulse, up to 0.5, may already lie above upper.
        c.m_lowerLimit = u(rng) < 0.5f ? 0 : -0.3f * u(rng);
        c.m_upperLimit = 0.4f * u(rng) + 0.1f;
        const bool upper = i % 2 == 0;

        // Copied before either solve, because Row writes to the bodies and the constraint it is
        // given.
        btSolverBody a2 = a, b2 = b;
        btSolverConstraint c2 = c;
        const btScalar want = bullet.Row(a, b, c, upper);
        const btScalar got = SolveRow(a2, b2, c2, upper);
        // Exact comparison works because clamping stores the limit itself.
        clamped += c.m_appliedImpulse == c.m_lowerLimit || c.m_appliedImpulse == c.m_upperLimit;
        EXPECT_NEAR(float(got), float(want), 1e-5f) << i;
        EXPECT_NEAR(float(c2.m_appliedImpulse), float(c.m_appliedImpulse), 1e-5f) << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(float(a2.m_deltaLinearVelocity[k]), float(a.m_deltaLinearVelocity[k]), 1e-5f) << i;
            EXPECT_NEAR(float(a2.m_deltaAngularVelocity[k]), float(a.m_deltaAngularVelocity[k]), 1e-5f) << i;
            EXPECT_NEAR(float(b2.m_deltaLinearVelocity[k]), float(b.m_deltaLinearVelocity[k]), 1e-5f) << i;
            EXPECT_NEAR(float(b2.m_deltaAngularVelocity[k]), float(b.m_deltaAngularVelocity[k]), 1e-5f) << i;
        }
    }
    // Both clamped and unclamped rows must be well represented, or the comparison would exercise
    // little more than one path.
    EXPECT_GT(clamped, 200);
    EXPECT_LT(clamped, 1800);
}

}  // namespace
