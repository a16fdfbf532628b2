#pragma once
// Bullet's sequential-impulse solver with its innermost step, one constraint row between two
// bodies, worked on four lanes at a time where the processor has them (Debian's Bullet is built
// without) and inlined into the pass over the rows. Internal to engine/physics.

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace engine {

class RowSolver : public btSequentialImpulseConstraintSolver {
protected:
    // Contacts, then friction, then rolling friction, each row once, as Bullet's pass without
    // joints; joints, a shuffled or an interleaved order take Bullet's own pass.
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                  int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debug) override;
};

// One row: the impulse it adds, clamped to [lower, upper] in total (contacts have no upper).
// Returns the change in impulse over the row's effective mass, the solver's residual.
btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, bool upper);

}  // namespace engine
