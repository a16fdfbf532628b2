#pragma once
// Sleeping by parts of a pile. Bullet puts every body that touches another into one island and
// wakes or sleeps an island as a whole, so a pick on one side of a pile keeps all of it awake.
// Here a body that has lain still for the sleep delay falls asleep on its own unless something
// touching it moves, and a sleeping body beside an awake one holds it up like a fixed one until
// that neighbour moves or creeps enough to disturb it. Used by PhysicsWorld's .cpp only: the rest
// of the engine never sees Bullet.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <memory>
#include <vector>

namespace engine {

// Every moving body of the world is one of these: what the sleeping rules keep per body.
class PileBody : public btRigidBody {
public:
    using btRigidBody::btRigidBody;

    // Kept by PartialSleepWorld.
    bool restless = false;  // this step: moving fast enough to disturb what it touches
    bool creeping = false;  // this step: moving faster than CREEP_SPEED
    bool calm = true;       // this step: nothing restless touches it
    bool nudged = false;    // woken by a neighbour and not restless since
    bool justSlept = false;
    // What it touched as it fell asleep: if one of those creeps away, it may have been its support.
    // Only compared with, never followed.
    std::vector<const btCollisionObject*> leantOn;
    float reach = 0;        // centre to the farthest point of the shape
    const btCollisionShape* reachOf = nullptr;
};

class PartialSleepWorld : public btDiscreteDynamicsWorld {
public:
    // An awake body moving faster than this at its surface disturbs what it touches...
    static constexpr float WAKE_SPEED = 0.2f;  // metres per second
    // A sleeper also wakes when a body it touched as it fell asleep creeps faster than this and no
    // point of their contact is within WAKE_GAP any more: its support may be moving away.
    static constexpr float CREEP_SPEED = 0.02f;  // metres per second
    static constexpr float WAKE_GAP = 0.005f;    // metres
    // A sleeper woken by a neighbour that has not moved itself since may sleep again this soon.
    static constexpr float NUDGED_SLEEP_DELAY = 0.25f;  // seconds

    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    ~PartialSleepWorld() override;

    // Wakes a body because something next to it changed: unless it then moves itself, it may
    // sleep again after NUDGED_SLEEP_DELAY.
    static void Nudge(const btCollisionObject& o);

protected:
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo& info) override;
    void updateActivationState(btScalar timeStep) override;

private:
    // The contacts with a body awake on at least one side: the only ones the rules look at.
    void Gather(btDispatcher& dispatcher);
    void Awake(PileBody& b);
    static float Reach(PileBody& b);
    static bool Restless(PileBody& b);
    int Root(int i);
    // Stands in for a sleeping body in the solver: in its place, but immovable.
    btCollisionObject* StandIn(const btCollisionObject& sleeper);

    std::vector<PileBody*> awake_;
    std::vector<btPersistentManifold*> live_;
    std::vector<PileBody*> slept_;  // put to sleep this step
    std::vector<int> parent_;       // union-find over awake_
    std::vector<char> islandStill_;  // by root: every body of the island lay still long enough
    btAlignedObjectArray<btCollisionObject*> solveBodies_;
    btAlignedObjectArray<btPersistentManifold*> solveManifolds_;
    struct Swap {
        btPersistentManifold* manifold;
        const btCollisionObject* body0;
        const btCollisionObject* body1;
    };
    std::vector<Swap> swaps_;
    std::vector<std::unique_ptr<btCollisionObject>> standIns_;
    std::size_t standInsUsed_ = 0;
    btEmptyShape nothing_;
};

}  // namespace engine
