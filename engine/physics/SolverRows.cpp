/*
 * Works out the impulses that keep bodies apart and make them rub, one constraint row at a time.
 * Row reads the velocity changes both bodies have gathered so far, clamps the row's total impulse
 * and adds the difference straight back through Apply, so the next row already sees it. The
 * running total sits in the row's m_appliedImpulse, which carries over from pass to pass and also
 * sets the friction limits, so the contacts must be worked before both kinds of friction. The SSE2
 * and the plain branch offer the same Apply and RelativeVelocity, and Row is written once on top
 * of them.
 */
#include "engine/physics/SolverRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

#if defined(__SSE2__)

// Reads four floats, the padding included, without needing alignment; it compiles only where
// btScalar is float.
__m128 Load(const btVector3& v) { return _mm_loadu_ps(static_cast<const btScalar*>(v)); }

// x + y + z of a lane set; the fourth lane is padding.
float Sum3(__m128 p) {
    const __m128 zw = _mm_movehl_ps(p, p);                                      // z, w, z, w
    const __m128 s = _mm_add_ss(p, zw);                                         // x + z
    return _mm_cvtss_f32(_mm_add_ss(s, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))));  // + y
}

// Adds linear * impulse and angular * impulse to the body's velocity change; the padding lanes
// stay as they were.
void Apply(btSolverBody& body, const btVector3& normal, const btVector3& angular, float impulse) {
    if (!body.m_originalBody) return;
    // All-ones lanes let x, y and z through, the zero lane turns the padding's addend into 0.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 j = _mm_set1_ps(impulse);
    btScalar* dv = body.m_deltaLinearVelocity;
    btScalar* dw = body.m_deltaAngularVelocity;
    // Normal (0, 1, 0), inverse mass 0.5 and impulse 4 add 2 to the upward velocity. The angular
    // part below has no such factor because Bullet has already put the inverse inertia into the
    // row's angular component.
    const __m128 lin = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Load(normal), Load(body.m_invMass)), j), Load(body.m_linearFactor));
    const __m128 ang = _mm_mul_ps(Load(angular), _mm_mul_ps(j, Load(body.m_angularFactor)));
    _mm_storeu_ps(dv, _mm_add_ps(_mm_loadu_ps(dv), _mm_and_ps(lin, xyz)));
    _mm_storeu_ps(dw, _mm_add_ps(_mm_loadu_ps(dw), _mm_and_ps(ang, xyz)));
}

// Velocity along the row that this solve has added so far, both bodies summed. The second normal
// carries its own sign, so nothing is subtracted here. The velocity from before the solve is not
// in it; Bullet has put that into m_rhs.
float RelativeVelocity(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c) {
    const __m128 p = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(Load(c.m_contactNormal1), Load(a.m_deltaLinearVelocity)),
                   _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity))),
        _mm_add_ps(_mm_mul_ps(Load(c.m_contactNormal2), Load(b.m_deltaLinearVelocity)),
                   _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity))));
    return Sum3(p);
}

#else

void Apply(btSolverBody& body, const btVector3& normal, const btVector3& angular, float impulse) {
    if (!body.m_originalBody) return;
    body.m_deltaLinearVelocity += normal * body.m_invMass * impulse * body.m_linearFactor;
    body.m_deltaAngularVelocity += angular * (impulse * body.m_angularFactor);
}

float RelativeVelocity(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c) {
    return float(c.m_contactNormal1.dot(a.m_deltaLinearVelocity) + c.m_relpos1CrossNormal.dot(a.m_deltaAngularVelocity) +
                 c.m_contactNormal2.dot(b.m_deltaLinearVelocity) + c.m_relpos2CrossNormal.dot(b.m_deltaAngularVelocity));
}

#endif

// UPPER is fixed at compile time so that the contact pass carries no test for an upper limit. The
// row is const, yet its total is written: Bullet declares m_appliedImpulse mutable.
template <bool UPPER>
inline btScalar Row(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    const float applied = float(c.m_appliedImpulse);
    // m_rhs is already an impulse, so only the velocity has to be scaled. With m_rhs 2, m_cfm 0,
    // velocity 0.5 and m_jacDiagABInv 2 the result is 2 - 0 - 1 = 1.
    float impulse = float(c.m_rhs) - applied * float(c.m_cfm) - RelativeVelocity(a, b, c) * float(c.m_jacDiagABInv);
    const float sum = applied + impulse;
    // The limit holds for the total, not for this change, so a later pass can take back an earlier
    // push. With 3 applied, a change of -5 and a lower limit of 0, the change becomes -3 and the
    // total 0.
    if (sum < c.m_lowerLimit) {
        impulse = float(c.m_lowerLimit) - applied;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (UPPER && sum > c.m_upperLimit) {
        impulse = float(c.m_upperLimit) - applied;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    Apply(a, c.m_contactNormal1, c.m_angularComponentA, impulse);
    Apply(b, c.m_contactNormal2, c.m_angularComponentB, impulse);
    return impulse * (1 / c.m_jacDiagABInv);
}

}  // namespace

// Turns the run-time flag into the template's choice; the passes below know their case and call
// Row directly.
btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, bool upper) {
    return upper ? Row<true>(a, b, c) : Row<false>(a, b, c);
}

btScalar RowSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                         btPersistentManifold** manifolds, int numManifolds,
                                         btTypedConstraint** constraints, int numConstraints,
                                         const btContactSolverInfo& info, btIDebugDraw* debug) {
    const int ownOrder = SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
    if (numConstraints > 0 || m_tmpSolverNonContactConstraintPool.size() > 0 || (info.m_solverMode & ownOrder))
        return btSequentialImpulseConstraintSolver::solveSingleIteration(iteration, bodies, numBodies, manifolds,
                                                                         numManifolds, constraints, numConstraints,
                                                                         info, debug);
    // Bullet may run extra iterations for joints that ask for them; contacts stop at the normal
    // count. The empty-pool test also guards the address of element 0 below.
    if (iteration >= info.m_numIterations || m_tmpSolverBodyPool.size() == 0) return 0;
    btSolverBody* pool = &m_tmpSolverBodyPool[0];
    btScalar residual = 0;
    const int contacts = m_tmpSolverContactConstraintPool.size();
    for (int j = 0; j < contacts; ++j) {
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        const btScalar r = Row<false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
        // Keeps the largest squared residual, not a sum: 0.1 and -0.3 give 0.09.
        residual = btMax(residual, r * r);
    }
    // Friction is bounded by what its contact pushes this pass.
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    for (int j = 0; j < frictions; ++j) {
        btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        const btScalar push = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        // A contact that does not push gives no grip. Its friction row is skipped with its total
        // left as it was; written this way, the test also skips a NaN.
        if (!(push > 0)) continue;
        // Friction 0.5 under a push of 4 allows -2 to 2. The limits are set anew each pass because
        // the push changes.
        c.m_lowerLimit = -(c.m_friction * push);
        c.m_upperLimit = c.m_friction * push;
        const btScalar r = Row<true>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
        residual = btMax(residual, r * r);
    }
    const int rolling = m_tmpSolverContactRollingFrictionConstraintPool.size();
    for (int j = 0; j < rolling; ++j) {
        btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
        const btScalar push = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (!(push > 0)) continue;
        // The push counts for at most 1 here: with friction 0.1, a push of 0.5 allows 0.05, a push
        // of 5 only 0.1.
        const btScalar limit = btMin(c.m_friction * push, c.m_friction);
        c.m_lowerLimit = -limit;
        c.m_upperLimit = limit;
        const btScalar r = Row<true>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
        residual = btMax(residual, r * r);
    }
    return residual;
}

}  // namespace engine
