#include "engine/physics/PartialSleep.h"

#include <algorithm>

namespace engine {

namespace {

bool Asleep(const btCollisionObject* o) { return o->getActivationState() == ISLAND_SLEEPING; }

// A body the solver moves (not fixed, not kinematic). Every rigid body of the world is a PileBody.
PileBody* Moving(const btCollisionObject* o) {
    if (o->isStaticOrKinematicObject() || o->getInternalType() != btCollisionObject::CO_RIGID_BODY) return nullptr;
    return static_cast<PileBody*>(const_cast<btCollisionObject*>(o));
}

bool LeantOn(const PileBody& sleeper, const btCollisionObject* other) {
    return std::find(sleeper.leantOn.begin(), sleeper.leantOn.end(), other) != sleeper.leantOn.end();
}

bool Touching(btDispatcher& d, const btPersistentManifold& m) {
    return m.getNumContacts() > 0 && d.needsResponse(m.getBody0(), m.getBody1());
}

// No point of the pair is within WAKE_GAP (or it has none left): what one leant on has moved away.
bool Apart(const btPersistentManifold& m) {
    for (int k = 0; k < m.getNumContacts(); ++k)
        if (m.getContactPoint(k).getDistance() <= PartialSleepWorld::WAKE_GAP) return false;
    return true;
}

}  // namespace

PartialSleepWorld::~PartialSleepWorld() = default;

void PartialSleepWorld::Nudge(const btCollisionObject& o) {
    PileBody* b = Moving(&o);
    if (!b) return;
    if (Asleep(b)) b->nudged = true;
    b->activate();
}

void PartialSleepWorld::calculateSimulationIslands() {
    // Joined bodies keep Bullet's own islands; otherwise islands are made in solveConstraints.
    if (m_constraints.size() > 0) btDiscreteDynamicsWorld::calculateSimulationIslands();
}

float PartialSleepWorld::Reach(PileBody& b) {
    const btCollisionShape* shape = b.getCollisionShape();
    if (b.reachOf != shape) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        b.reach = float(std::max(lo.length(), hi.length()));
        b.reachOf = shape;
    }
    return b.reach;
}

bool PartialSleepWorld::Restless(PileBody& b) {
    const float speed = float(b.getLinearVelocity().length() + b.getAngularVelocity().length() * Reach(b));
    b.creeping = speed > CREEP_SPEED;
    return speed > WAKE_SPEED;
}

void PartialSleepWorld::Awake(PileBody& b) {
    b.restless = Restless(b);
    if (b.restless) b.nudged = false;
    b.calm = true;
    b.leantOn.clear();
    b.setIslandTag(int(awake_.size()));
    awake_.push_back(&b);
    parent_.push_back(int(parent_.size()));
}

int PartialSleepWorld::Root(int i) {
    while (parent_[size_t(i)] != i) {
        parent_[size_t(i)] = parent_[size_t(parent_[size_t(i)])];
        i = parent_[size_t(i)];
    }
    return i;
}

btCollisionObject* PartialSleepWorld::StandIn(const btCollisionObject& sleeper) {
    if (standInsUsed_ == standIns_.size()) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&nothing_);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        standIns_.push_back(std::move(o));
    }
    btCollisionObject* o = standIns_[standInsUsed_++].get();
    o->setWorldTransform(sleeper.getWorldTransform());
    return o;
}

void PartialSleepWorld::updateActivationState(btScalar timeStep) {
    btDiscreteDynamicsWorld::updateActivationState(timeStep);
    if (gDisableDeactivation) return;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        PileBody* b = Moving(m_nonStaticRigidBodies[i]);
        if (b && b->nudged && b->getActivationState() == ACTIVE_TAG && b->getDeactivationTime() > NUDGED_SLEEP_DELAY)
            b->setActivationState(WANTS_DEACTIVATION);
    }
}

void PartialSleepWorld::Gather(btDispatcher& dispatcher) {
    live_.clear();
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (!Asleep(m->getBody0()) || !Asleep(m->getBody1())) live_.push_back(m);
    }
}

void PartialSleepWorld::solveConstraints(btContactSolverInfo& info) {
    if (m_constraints.size() > 0) {
        btDiscreteDynamicsWorld::solveConstraints(info);
        return;
    }
    btDispatcher& dispatcher = *getDispatcher();

    awake_.clear();
    parent_.clear();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* rb = m_nonStaticRigidBodies[i];
        rb->setIslandTag(-1);
        PileBody* b = Moving(rb);
        if (b && b->isActive()) Awake(*b);
    }

    // As in Bullet, whatever a kinematic body touches is kept awake. A sleeper also wakes when a
    // restless body touches it, or when a creeping one no longer does (it may have been its
    // support); woken now, it takes part in this step's solve.
    Gather(dispatcher);
    bool woke = false;
    for (btPersistentManifold* pm : live_) {
        const btPersistentManifold& m = *pm;
        for (int side = 0; side < 2; ++side) {
            const btCollisionObject* other = side ? m.getBody0() : m.getBody1();
            PileBody* body = Moving(side ? m.getBody1() : m.getBody0());
            if (!body) continue;
            bool wake = false;
            if (other->isKinematicObject()) {
                wake = other->hasContactResponse();
            } else if (Asleep(body) && !Asleep(other)) {
                const PileBody* mover = Moving(other);
                wake = mover && dispatcher.needsResponse(m.getBody0(), m.getBody1()) &&
                       ((mover->restless && m.getNumContacts() > 0) ||
                        (mover->creeping && Apart(m) && LeantOn(*body, mover)));
            }
            if (!wake) continue;
            const bool wasAsleep = Asleep(body);
            body->activate();
            if (wasAsleep) {
                woke = true;
                Awake(*body);
                body->nudged = !other->isKinematicObject();
            }
        }
    }

    // What woke now may touch other sleepers.
    if (woke) Gather(dispatcher);

    // Islands of awake bodies joined by their contacts; and who touches something restless.
    for (const btPersistentManifold* pm : live_) {
        const btPersistentManifold& m = *pm;
        const int ta = m.getBody0()->getIslandTag(), tb = m.getBody1()->getIslandTag();
        if ((ta < 0 && tb < 0) || !Touching(dispatcher, m)) continue;
        if (ta >= 0 && tb >= 0) {
            const int ra = Root(ta), rb = Root(tb);
            if (ra != rb) parent_[size_t(std::max(ra, rb))] = std::min(ra, rb);
            if (awake_[size_t(ta)]->restless) awake_[size_t(tb)]->calm = false;
            if (awake_[size_t(tb)]->restless) awake_[size_t(ta)]->calm = false;
        }
    }
    // A body still for the sleep delay sleeps: at once when it is calm itself and nothing restless
    // touches it, and in any case once its whole island lies still, as in Bullet.
    islandStill_.assign(awake_.size(), 1);
    for (size_t i = 0; i < awake_.size(); ++i) {
        const int state = awake_[i]->getActivationState();
        if (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION) islandStill_[size_t(Root(int(i)))] = 0;
    }
    solveBodies_.resize(0);
    slept_.clear();
    for (size_t i = 0; i < awake_.size(); ++i) {
        PileBody& b = *awake_[i];
        const bool alone = b.getActivationState() == WANTS_DEACTIVATION && !b.restless && b.calm;
        if (alone || islandStill_[size_t(Root(int(i)))]) {
            b.setActivationState(ISLAND_SLEEPING);
            b.setIslandTag(-1);
            b.nudged = false;
            b.justSlept = true;
            slept_.push_back(&b);
        } else {
            solveBodies_.push_back(&b);
        }
    }

    // The contacts of the bodies solved; a sleeper on the other side is held fixed.
    solveManifolds_.resize(0);
    swaps_.clear();
    standInsUsed_ = 0;
    for (btPersistentManifold* m : live_) {
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        const bool sa = a->getIslandTag() >= 0, sb = b->getIslandTag() >= 0;
        if (!Touching(dispatcher, *m)) continue;
        if (!slept_.empty() && !Apart(*m)) {
            if (PileBody* pa = Moving(a); pa && pa->justSlept) pa->leantOn.push_back(b);
            if (PileBody* pb = Moving(b); pb && pb->justSlept) pb->leantOn.push_back(a);
        }
        if (!sa && !sb) continue;
        const bool pinA = !sa && Moving(a), pinB = !sb && Moving(b);
        if (pinA || pinB) {
            swaps_.push_back({m, a, b});
            m->setBodies(pinA ? StandIn(*a) : a, pinB ? StandIn(*b) : b);
        }
        solveManifolds_.push_back(m);
    }

    if (solveBodies_.size() > 0) {
        m_constraintSolver->prepareSolve(solveBodies_.size(), solveManifolds_.size());
        m_constraintSolver->solveGroup(&solveBodies_[0], solveBodies_.size(),
                                       solveManifolds_.size() ? &solveManifolds_[0] : nullptr, solveManifolds_.size(),
                                       nullptr, 0, info, getDebugDrawer(), &dispatcher);
        m_constraintSolver->allSolved(info, getDebugDrawer());
    }
    for (const Swap& s : swaps_) s.manifold->setBodies(s.body0, s.body1);
    for (PileBody* b : slept_) b->justSlept = false;
}

}  // namespace engine
