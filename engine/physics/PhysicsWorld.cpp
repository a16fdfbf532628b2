#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/physics/BodySettings.h"
#include "engine/physics/ConvexDistance.h"
#include "engine/physics/SolverRows.h"
#include "engine/physics/PartialSleep.h"

namespace engine {

namespace {

// Bullet cannot cast an infinite ray; this is far beyond any scene of the game.
constexpr float MAX_RAY_LENGTH = 1e5f;

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
btQuaternion ToBt(Quaternion q) {
    Quaternion n = q.Normalized();
    return {n.x, n.y, n.z, n.w};
}
Quaternion FromBt(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }

bool Finite(float f) { return std::isfinite(f); }
bool Finite(Vector3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(Quaternion q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxOf(Vector3 v) { return std::max(v.x, std::max(v.y, v.z)); }
float AxisOf(Vector3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
// Largest scale across the axis: a round section scales with its larger side.
float RadialOf(Vector3 v, int axis) {
    return axis == 0 ? std::max(v.y, v.z) : axis == 1 ? std::max(v.x, v.z) : std::max(v.x, v.y);
}

// Why a shape cannot be built, or empty when it can.
std::string CheckShape(const ShapeDesc& d, bool dynamic) {
    if (!Finite(d.center) || !Finite(d.rotation)) return "its placement is not a number";
    switch (d.type) {
        case ShapeType::Box:
            if (!Finite(d.halfExtents) || d.halfExtents.x <= 0 || d.halfExtents.y <= 0 || d.halfExtents.z <= 0)
                return "a box needs positive half extents";
            return {};
        case ShapeType::Sphere:
            if (!Finite(d.radius) || d.radius <= 0) return "a sphere needs a positive radius";
            return {};
        case ShapeType::Capsule:
        case ShapeType::Cylinder:
        case ShapeType::Cone:
            if (d.axis < 0 || d.axis > 2) return "the axis must be 0, 1 or 2";
            if (!Finite(d.radius) || d.radius <= 0) return "the radius must be positive";
            if (!Finite(d.height) || d.height < 0 || (d.type != ShapeType::Capsule && d.height == 0))
                return "the height must be positive";
            return {};
        case ShapeType::ConvexHull: {
            const auto& p = d.points;
            if (p.size() < 4) return "a convex hull needs at least 4 points";
            for (auto v : p)
                if (!Finite(v)) return "a hull point is not a number";
            // Spread out from the first point in three independent directions, or it has no volume.
            size_t a = 0;
            for (size_t i = 1; i < p.size(); ++i)
                if ((p[i] - p[0]).SqrMagnitude() > (p[a] - p[0]).SqrMagnitude()) a = i;
            float size = (p[a] - p[0]).Magnitude();
            if (size <= 1e-6f) return "the hull points all coincide";
            Vector3 axis = (p[a] - p[0]) / size;
            size_t b = 0;
            float bestB = 0;
            for (size_t i = 0; i < p.size(); ++i) {
                float off = Vector3::Cross(axis, p[i] - p[0]).Magnitude();
                if (off > bestB) { bestB = off; b = i; }
            }
            if (bestB <= 1e-4f * size) return "the hull points lie on one line";
            Vector3 n = Vector3::Cross(p[a] - p[0], p[b] - p[0]).Normalized();
            float bestC = 0;
            for (auto v : p) bestC = std::max(bestC, std::fabs(Vector3::Dot(n, v - p[0])));
            if (bestC <= 1e-4f * size) return "the hull points lie in one plane";
            return {};
        }
        case ShapeType::Plane:
            if (dynamic) return "a plane can only belong to a static body";
            if (!Finite(d.normal) || d.normal.SqrMagnitude() < 1e-12f || !Finite(d.offset))
                return "a plane needs a normal";
            return {};
        case ShapeType::Compound:
            if (d.children.empty()) return "a compound shape needs children";
            for (const auto& c : d.children) {
                if (c.type == ShapeType::Plane) return "a compound shape cannot hold a plane";
                std::string why = CheckShape(c, dynamic);
                if (!why.empty()) return "a child is unusable: " + why;
            }
            return {};
    }
    return "unknown shape type";
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ShapeDesc ShapeDesc::Box(Vector3 halfExtents, Vector3 center) {
    ShapeDesc d;
    d.type = ShapeType::Box;
    d.halfExtents = halfExtents;
    d.center = center;
    return d;
}
ShapeDesc ShapeDesc::Sphere(float radius, Vector3 center) {
    ShapeDesc d;
    d.type = ShapeType::Sphere;
    d.radius = radius;
    d.center = center;
    return d;
}
ShapeDesc ShapeDesc::Capsule(float radius, float height, int axis, Vector3 center) {
    ShapeDesc d;
    d.type = ShapeType::Capsule;
    d.radius = radius;
    d.height = height;
    d.axis = axis;
    d.center = center;
    return d;
}
ShapeDesc ShapeDesc::Cylinder(float radius, float height, int axis, Vector3 center) {
    ShapeDesc d = Capsule(radius, height, axis, center);
    d.type = ShapeType::Cylinder;
    return d;
}
ShapeDesc ShapeDesc::Cone(float radius, float height, int axis, Vector3 center) {
    ShapeDesc d = Capsule(radius, height, axis, center);
    d.type = ShapeType::Cone;
    return d;
}
ShapeDesc ShapeDesc::ConvexHull(std::vector<Vector3> points, Vector3 center) {
    ShapeDesc d;
    d.type = ShapeType::ConvexHull;
    d.points = std::move(points);
    d.center = center;
    return d;
}
ShapeDesc ShapeDesc::Plane(Vector3 normal, float offset) {
    ShapeDesc d;
    d.type = ShapeType::Plane;
    d.normal = normal;
    d.offset = offset;
    return d;
}
ShapeDesc ShapeDesc::Compound(std::vector<ShapeDesc> children, Vector3 center) {
    ShapeDesc d;
    d.type = ShapeType::Compound;
    d.children = std::move(children);
    d.center = center;
    return d;
}

// ---------------------------------------------------------------------------------------------
// Resting pairs. One pick wakes a whole pile (it is one island) for a second or so, though nearly
// every item in it lies still. A pair of bodies that both lie still keeps its contacts, moved along
// with the bodies, and is tested afresh only every few steps: the stiller the pair, the rarer,
// so that neither body drifts further than STILL_DRIFT between two fresh tests. Everything else
// is tested every step as usual.

namespace {

constexpr unsigned MIN_PAIR_PERIOD = 4;
constexpr unsigned MAX_PAIR_PERIOD = 32;
// How far a body's surface may travel on kept contacts.
constexpr float STILL_DRIFT = 0.004f;  // metres

// What the dispatcher keeps per body: a body's user pointer leads here.
struct Stillness {
    float reach = 0;        // centre to the farthest point of the shape
    unsigned stamp = ~0u;   // the step `period` was worked out at
    unsigned period = 0;
};

// Counts the steps; a body's user index 3 holds the step it was last placed or rebuilt at.
struct PileDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    unsigned step = 0;
    float stepLength = 1.0f / 60.0f;
    btManifoldArray scratch;

    // How many steps the body's kept contacts may go between fresh tests; 0 when they may not.
    unsigned Period(const btCollisionObject* o) const {
        if (step - unsigned(o->getUserIndex3()) < MIN_PAIR_PERIOD) return 0;
        if (o->isStaticObject()) return MAX_PAIR_PERIOD;
        if (o->isKinematicObject()) return 0;
        // A stale contact on a capsule turns with it and rolls it: those are always tested afresh.
        // A ball's contact is put back under its centre instead (see Refresh).
        if (o->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) return 0;
        const btRigidBody* rb = btRigidBody::upcast(o);
        auto* still = rb ? static_cast<Stillness*>(rb->getUserPointer()) : nullptr;
        if (!still) return 0;
        if (still->stamp != step) {
            still->stamp = step;
            const float surface =
                float(rb->getLinearVelocity().length() + rb->getAngularVelocity().length() * still->reach);
            unsigned p = 0;
            for (unsigned q = MIN_PAIR_PERIOD; q <= MAX_PAIR_PERIOD && surface * float(q) * stepLength <= STILL_DRIFT; q *= 2) p = q;
            still->period = p;
        }
        return still->period;
    }

    // The broadphase's pairs, to look ahead in: a pair's test starts by reading its bodies and its
    // algorithm, each somewhere else in memory, and waiting for those reads is most of its cost.
    btOverlappingPairCache* pairs = nullptr;

    void LookAhead(const btBroadphasePair& pair) const {
        if (!pairs) return;
        const btBroadphasePairArray& all = pairs->getOverlappingPairArray();
        const int n = all.size();
        if (n == 0) return;
        const std::ptrdiff_t i = &pair - &all[0];
        if (i < 0 || i >= n) return;
        if (i + 8 < n) {
            __builtin_prefetch(all[int(i) + 8].m_pProxy0);
            __builtin_prefetch(all[int(i) + 8].m_pProxy1);
        }
        if (i + 4 < n) {
            const btBroadphasePair& next = all[int(i) + 4];
            __builtin_prefetch(next.m_pProxy0->m_clientObject);
            __builtin_prefetch(next.m_pProxy1->m_clientObject);
            if (next.m_algorithm) __builtin_prefetch(next.m_algorithm);
        }
    }

    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto& self = static_cast<PileDispatcher&>(d);
        self.LookAhead(pair);
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        // Two sleepers (or a sleeper and a wall) keep what they had; Bullet would skip them too.
        if (!a->isActive() && !b->isActive()) return;
        // Pairs take their fresh test on different steps, so the work is spread evenly.
        const unsigned phase = unsigned(pair.m_pProxy0->m_uniqueId + pair.m_pProxy1->m_uniqueId) + self.step;
        const unsigned period = pair.m_algorithm ? std::min(self.Period(a), self.Period(b)) : 0;
        if (period == 0 || phase % period == 0 || !d.needsCollision(a, b)) {
            defaultNearCallback(pair, d, info);
            return;
        }
        self.scratch.resize(0);
        pair.m_algorithm->getAllContactManifolds(self.scratch);
        for (int i = 0; i < self.scratch.size(); ++i) Refresh(*self.scratch[i]);
    }

    // Moves the kept contacts along with their bodies. On a ball the contact stays where the
    // normal meets its surface, however the ball has turned, so a stale contact never rolls it.
    static void Refresh(btPersistentManifold& m) {
        const btCollisionObject* a = m.getBody0();
        const btCollisionObject* b = m.getBody1();
        const btTransform& ta = a->getWorldTransform();
        const btTransform& tb = b->getWorldTransform();
        const auto* ballA = Ball(a);
        const auto* ballB = Ball(b);
        for (int k = 0; ballA || ballB ? k < m.getNumContacts() : false; ++k) {
            btManifoldPoint& p = m.getContactPoint(k);
            const btVector3& n = p.m_normalWorldOnB;  // from b towards a
            if (ballA) p.m_localPointA = ta.invXform(ta.getOrigin() - n * ballA->getRadius());
            if (ballB) p.m_localPointB = tb.invXform(tb.getOrigin() + n * ballB->getRadius());
        }
        m.refreshContactPoints(ta, tb);
    }
    static const btSphereShape* Ball(const btCollisionObject* o) {
        const btCollisionShape* s = o->getCollisionShape();
        return s->getShapeType() == SPHERE_SHAPE_PROXYTYPE ? static_cast<const btSphereShape*>(s) : nullptr;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Separating planes. Most convex pairs whose boxes overlap are in fact apart. A pair found apart
// keeps a plane between its shapes; while that plane still holds them further apart than the
// contact distance (two support points, a few dot products), the closest-point search is skipped.
// Once it no longer does, the pair is searched as usual and the plane renewed.

namespace {

class GapAlgorithm : public btActivatingCollisionAlgorithm {
public:
    GapAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                 const btCollisionObjectWrapper* b, btConvexPenetrationDepthSolver* depth)
        : btActivatingCollisionAlgorithm(ci, a, b), depth_(depth), manifold_(ci.m_manifold) {}
    ~GapAlgorithm() override {
        if (own_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* wa, const btCollisionObjectWrapper* wb,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        if (!manifold_) {
            manifold_ = m_dispatcher->getNewManifold(wa->getCollisionObject(), wb->getCollisionObject());
            own_ = true;
        }
        out->setPersistentManifold(manifold_);
        const auto* sa = static_cast<const btConvexShape*>(wa->getCollisionShape());
        const auto* sb = static_cast<const btConvexShape*>(wb->getCollisionShape());
        const btTransform& ta = wa->getWorldTransform();
        const btTransform& tb = wb->getWorldTransform();
        // The manifold's contact distance never changes; kept here, a pair held apart by its plane
        // never reads the manifold (most of such a pair's cost was waiting for that read).
        if (breaking_ < 0) breaking_ = manifold_->getContactBreakingThreshold();
        const btScalar reach = breaking_ + out->m_closestPointDistanceThreshold;
        // A shared manifold (a compound's children) holds other pairs' points too: no plane then.
        // An own manifold is empty while the plane holds: the plane is only kept for an empty one.
        if (own_ && apart_ && PlaneGap(sa, ta, sb, tb, axis_) > reach) return;
        apart_ = false;
        const btScalar ma = sa->getMargin(), mb = sb->getMargin();
        btVector3 n;
        // Closest points of the two cores (the shapes less their margins). The search starts from
        // last step's corners: a resting pair has barely moved, so it ends within a round or two.
        btVector3 onA, onB;
        if (CoreDistance(sa, ta, sb, tb, start_, onA, onB) && (onA - onB).length2() > SIMD_EPSILON) {
            const btVector3 d = onA - onB;  // from b's core to a's
            const btScalar len = d.length();
            n = d / len;
            if (len - ma - mb <= reach) out->addContactPoint(n, onB + n * mb, len - ma - mb);
        } else {
            // The cores overlap: the full search with its penetration depth.
            start_.Clear();
            btVoronoiSimplexSolver simplex;
            btGjkPairDetector gjk(sa, sb, &simplex, depth_);
            btGjkPairDetector::ClosestPointInput in;
            const btScalar range = ma + mb + reach;
            in.m_maximumDistanceSquared = range * range;
            in.m_transformA = ta;
            in.m_transformB = tb;
            gjk.getClosestPoints(in, *out, info.m_debugDraw);
            n = gjk.getCachedSeparatingAxis();
        }
        if (!own_) return;
        out->refreshContactPoints();
        if (manifold_->getNumContacts() > 0) return;
        if (n.length2() < SIMD_EPSILON) return;
        n.normalize();
        if (PlaneGap(sa, ta, sb, tb, n) > reach) axis_ = n, apart_ = true;
        else if (PlaneGap(sa, ta, sb, tb, -n) > reach) axis_ = -n, apart_ = true;
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& out) override {
        if (manifold_ && own_) out.push_back(manifold_);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btConvexPenetrationDepthSolver* depth = nullptr;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b) override {
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(GapAlgorithm));
            return new (mem) GapAlgorithm(ci, a, b, depth);
        }
    };

private:
    btConvexPenetrationDepthSolver* depth_;
    btPersistentManifold* manifold_;
    bool own_ = false;
    bool apart_ = false;
    btScalar breaking_ = -1;
    btVector3 axis_{0, 1, 0};
    CoreStart start_;
};

// The dispatcher's pool hands out blocks sized for the stock algorithms.
static_assert(sizeof(GapAlgorithm) <= sizeof(btConvexConvexAlgorithm));

}  // namespace

// ---------------------------------------------------------------------------------------------

struct PhysicsWorld::Impl {
    struct ShapeRec {
        int id;
        ShapeDesc desc;
        bool enabled;
    };

    struct Body {
        BodyId id = 0;
        BodyType type = BodyType::Dynamic;
        float mass = 1;
        bool kinematic = false;
        bool useGravity = true;
        int layer = 0;
        Vector3 scale{1, 1, 1};
        std::vector<ShapeRec> shapes;
        int nextShapeId = 0;
        // The Bullet shapes built from the enabled records; rebuilt on any change.
        std::vector<std::unique_ptr<btCollisionShape>> built;
        std::vector<int> childShapeIds;  // compound child index -> shape id
        int directShapeId = -1;          // the shape id when the root is not a compound
        bool touchesNothing = true;
        std::unique_ptr<btRigidBody> rb;
        bool inWorld = false;
        bool moving = false;  // a MoveKinematic target is pending
        btTransform moveTo;
        Stillness still;

        bool Dynamic() const { return type == BodyType::Dynamic; }
        bool Moving() const { return Dynamic() && !kinematic; }
    };

    float fixedStep;
    int maxSubSteps;
    float accumulator = 0;
    BodyId nextId = 1;
    bool changed = true;  // since the last step
    bool quiet = false;   // Quiet() as of the last step

    btDefaultCollisionConfiguration config;
    btGjkEpaPenetrationDepthSolver depthSolver;
    GapAlgorithm::CreateFunc gapPairs;
    PileDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    RowSolver solver;
    PartialSleepWorld world{&dispatcher, &broadphase, &solver, &config};

    std::unordered_map<BodyId, std::unique_ptr<Body>> bodies;
    std::vector<BodyId> moves;
    struct Move {
        Body* body;
        btTransform from, to;
    };
    std::vector<Move> stepMoves;

    Impl(float step, int maxSteps) : fixedStep(step), maxSubSteps(maxSteps) {
        world.setGravity(btVector3(0, -9.81f, 0));
        dispatcher.setNearCallback(&PileDispatcher::NearCallback);
        dispatcher.pairs = broadphase.getOverlappingPairCache();
        // Ball-ball, ball-box, box-box and capsule pairs keep Bullet's own tests.
        gapPairs.depth = &depthSolver;
        const int convex[] = {BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE,
                              CONE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE};
        for (int a : convex)
            for (int b : convex) {
                const bool ball = a == SPHERE_SHAPE_PROXYTYPE || b == SPHERE_SHAPE_PROXYTYPE;
                const bool box = a == BOX_SHAPE_PROXYTYPE || b == BOX_SHAPE_PROXYTYPE;
                if ((ball && (box || a == b)) || (a == BOX_SHAPE_PROXYTYPE && b == BOX_SHAPE_PROXYTYPE)) continue;
                dispatcher.registerCollisionCreateFunc(a, b, &gapPairs);
            }
        // Only awake bodies move; every call that moves a sleeping or fixed body updates its box.
        world.setForceUpdateAllAabbs(false);
        // Bullet keeps this one setting for the whole process; every world wants the same.
        gDeactivationTime = SLEEP_DELAY;
        // Six passes hold a resting pile as well as Bullet's ten at two thirds of the solver's cost.
        world.getSolverInfo().m_numIterations = 6;
    }

    ~Impl() {
        for (auto& [id, b] : bodies)
            if (b->inWorld) world.removeRigidBody(b->rb.get());
    }

    Body* Find(BodyId id) const {
        auto it = bodies.find(id);
        return it == bodies.end() ? nullptr : it->second.get();
    }
    // For a call that may wake or move something: the next Simulate must really step.
    Body* Edit(BodyId id) {
        changed = true;
        return Find(id);
    }

    // A fixed or kinematic body that touches nothing can be placed without disturbing the world.
    void Touched(const Body& b) {
        if (b.Moving() || !b.touchesNothing) changed = true;
    }

    // True when a step would change nothing: every moving body sleeps, no kinematic body can push
    // anything, and nothing was touched since the last step. Such steps are skipped outright, so a
    // pile at rest costs nothing however large it is.
    bool Quiet() const {
        if (changed) return false;
        const auto& moving = world.getNonStaticRigidBodies();
        for (int i = 0; i < moving.size(); ++i) {
            const btRigidBody* rb = moving[i];
            if (rb->isKinematicObject()) {
                if (rb->getBroadphaseHandle() && rb->getBroadphaseHandle()->m_collisionFilterGroup != 0) return false;
            } else if (rb->isActive()) {
                return false;
            }
        }
        return true;
    }

    // Builds one Bullet shape for d at the body's scale; compound children are flattened into
    // `compound` so a ray hit can be traced back to its shape id.
    btCollisionShape* Build(Body& b, const ShapeDesc& d, Vector3 s) {
        std::unique_ptr<btCollisionShape> shape;
        switch (d.type) {
            case ShapeType::Box: {
                Vector3 h = Vector3::Scale(d.halfExtents, s);
                auto box = std::make_unique<btBoxShape>(ToBt(h));
                box->setMargin(std::min(BodySettings::For(d.type).margin, 0.2f * std::min(h.x, std::min(h.y, h.z))));
                shape = std::move(box);
                break;
            }
            case ShapeType::Sphere:
                shape = std::make_unique<btSphereShape>(d.radius * MaxOf(s));
                break;
            case ShapeType::Capsule: {
                float r = d.radius * RadialOf(s, d.axis);
                float cyl = std::max(0.0f, d.height * AxisOf(s, d.axis) - 2 * r);
                if (d.axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, cyl);
                else if (d.axis == 1) shape = std::make_unique<btCapsuleShape>(r, cyl);
                else shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
                break;
            }
            case ShapeType::Cylinder: {
                float r = d.radius * RadialOf(s, d.axis);
                float h = 0.5f * d.height * AxisOf(s, d.axis);
                if (d.axis == 0) shape = std::make_unique<btCylinderShapeX>(btVector3(h, r, r));
                else if (d.axis == 1) shape = std::make_unique<btCylinderShape>(btVector3(r, h, r));
                else shape = std::make_unique<btCylinderShapeZ>(btVector3(r, r, h));
                shape->setMargin(std::min(BodySettings::For(d.type).margin, 0.2f * std::min(r, h)));
                break;
            }
            case ShapeType::Cone: {
                float r = d.radius * RadialOf(s, d.axis);
                float h = d.height * AxisOf(s, d.axis);
                if (d.axis == 0) shape = std::make_unique<btConeShapeX>(r, h);
                else if (d.axis == 1) shape = std::make_unique<btConeShape>(r, h);
                else shape = std::make_unique<btConeShapeZ>(r, h);
                shape->setMargin(BodySettings::For(d.type).margin);
                break;
            }
            case ShapeType::ConvexHull: {
                auto hull = std::make_unique<FastHull>();
                for (auto p : d.points) hull->addPoint(ToBt(Vector3::Scale(p, s)), false);
                hull->recalcLocalAabb();
                hull->Optimize();  // keeps only the hull's corners: cheaper support queries
                hull->setMargin(BodySettings::For(d.type).margin);
                shape = std::move(hull);
                break;
            }
            case ShapeType::Plane: {
                Vector3 n = d.normal.Normalized();
                shape = std::make_unique<btStaticPlaneShape>(ToBt(n), d.offset / d.normal.Magnitude());
                break;
            }
            case ShapeType::Compound:
                break;  // flattened by the caller
        }
        btCollisionShape* raw = shape.get();
        b.built.push_back(std::move(shape));
        return raw;
    }

    // Appends d (and, for a compound, its children) to the root compound.
    void AddToCompound(Body& b, btCompoundShape& root, const ShapeDesc& d, const btTransform& parent, int shapeId) {
        Vector3 s = Abs(b.scale);
        btTransform local(ToBt(d.rotation), ToBt(Vector3::Scale(d.center, s)));
        btTransform t = parent * local;
        if (d.type == ShapeType::Compound) {
            for (const auto& c : d.children) AddToCompound(b, root, c, t, shapeId);
            return;
        }
        root.addChildShape(t, Build(b, d, s));
        b.childShapeIds.push_back(shapeId);
    }

    int FilterGroup(const Body& b) const {
        if (b.touchesNothing) return 0;
        if (!b.Dynamic()) return btBroadphaseProxy::StaticFilter;
        if (b.kinematic) return btBroadphaseProxy::KinematicFilter;
        return btBroadphaseProxy::DefaultFilter;
    }
    int FilterMask(const Body& b) const {
        if (b.touchesNothing) return 0;
        if (!b.Dynamic()) return btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
        if (b.kinematic)
            return btBroadphaseProxy::AllFilter ^ (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter);
        return btBroadphaseProxy::AllFilter;
    }

    void AddToWorld(Body& b) {
        Placed(b);
        world.addRigidBody(b.rb.get(), FilterGroup(b), FilterMask(b));
        b.inWorld = true;
    }
    void RemoveFromWorld(Body& b) {
        world.removeRigidBody(b.rb.get());
        b.inWorld = false;
    }

    // Bodies resting on b would hang in the air once b is gone or changed: wake them.
    void WakeTouching(const Body& b) {
        if (!b.inWorld) return;
        const btCollisionObject* self = b.rb.get();
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* other = m->getBody0() == self ? m->getBody1()
                                             : m->getBody1() == self ? m->getBody0() : nullptr;
            // Only what it touches: a body merely near it rests on something else.
            if (other && m->getNumContacts() > 0) PartialSleepWorld::Nudge(*other);
        }
    }

    // Mass, inertia, flags and gravity from the body's settings and its current shape.
    void ApplyMass(Body& b) {
        btRigidBody& rb = *b.rb;
        int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (!b.Dynamic()) {
            rb.setMassProps(0, btVector3(0, 0, 0));
            rb.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        } else if (b.kinematic) {
            rb.setMassProps(0, btVector3(0, 0, 0));
            // Not flagged static, so Bullet keeps deriving its velocity from the moves it makes.
            rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            btVector3 inertia(0, 0, 0);
            if (b.touchesNothing) {
                float i = 0.1f * b.mass;  // a ball of half a unit across: any sane tensor will do
                inertia = btVector3(i, i, i);
            } else {
                rb.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
            }
            rb.setMassProps(b.mass, inertia);
            rb.setCollisionFlags(flags);
            if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        }
        rb.updateInertiaTensor();
        if (b.Moving() && b.useGravity) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(world.getGravity());
        } else {
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
        // Swept-sphere safety net for fast, small items.
        if (b.Moving() && !b.touchesNothing) {
            btVector3 lo, hi;
            rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 ext = (hi - lo) * 0.5f;
            float h = float(std::min(ext.x(), std::min(ext.y(), ext.z())));
            rb.setCcdMotionThreshold(h);
            rb.setCcdSweptSphereRadius(0.8f * h);
            b.still.reach = float(std::max(lo.length(), hi.length()));
        } else {
            rb.setCcdMotionThreshold(0);
        }
    }

    // Rebuilds the Bullet shape from the enabled shape records and re-enters the world, so that
    // filter groups and contact pairs start afresh.
    void Rebuild(Body& b) {
        changed = true;
        WakeTouching(b);
        bool wasIn = b.inWorld;
        if (wasIn) RemoveFromWorld(b);

        std::vector<std::unique_ptr<btCollisionShape>> old = std::move(b.built);
        b.built.clear();
        b.childShapeIds.clear();
        b.directShapeId = -1;

        Vector3 s = Abs(b.scale);
        bool flat = s.x < 1e-6f || s.y < 1e-6f || s.z < 1e-6f;  // scaled to nothing: touches nothing
        std::vector<const ShapeRec*> on;
        if (!flat)
            for (const auto& r : b.shapes)
                if (r.enabled) on.push_back(&r);

        btCollisionShape* root = nullptr;
        if (on.empty()) {
            auto empty = std::make_unique<btEmptyShape>();
            root = empty.get();
            b.built.push_back(std::move(empty));
        } else if (on.size() == 1 && on[0]->desc.type != ShapeType::Compound &&
                   on[0]->desc.center == Vector3{} && ToBt(on[0]->desc.rotation) == btQuaternion::getIdentity()) {
            root = Build(b, on[0]->desc, s);
            b.directShapeId = on[0]->id;
        } else {
            auto compound = std::make_unique<btCompoundShape>();
            for (const ShapeRec* r : on) AddToCompound(b, *compound, r->desc, btTransform::getIdentity(), r->id);
            root = compound.get();
            b.built.push_back(std::move(compound));
        }
        b.touchesNothing = on.empty();
        if (!on.empty()) {
            const ShapeDesc* first = &on[0]->desc;
            while (first->type == ShapeType::Compound && !first->children.empty()) first = &first->children[0];
            const BodySettings settle = BodySettings::For(first->type);
            b.rb->setSleepingThresholds(settle.sleepSpeed, settle.sleepSpin);
        }
        b.rb->setCollisionShape(root);
        Placed(b);
        ApplyMass(b);
        if (wasIn) AddToWorld(b);
        b.rb->activate(false);
    }

    // The body's contacts must be found afresh for a while.
    void Placed(Body& b) { b.rb->setUserIndex3(int(dispatcher.step)); }

    void Teleport(Body& b, const btTransform& t) {
        Placed(b);
        if (!b.touchesNothing) WakeTouching(b);
        b.rb->setWorldTransform(t);
        b.rb->setInterpolationWorldTransform(t);  // no made-up velocity from the jump
        if (b.inWorld) world.updateSingleAabb(b.rb.get());
        b.rb->activate(false);
    }
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(float fixedStep, int maxSubSteps)
    : impl_(std::make_unique<Impl>(fixedStep > 0 && std::isfinite(fixedStep) ? fixedStep : DEFAULT_FIXED_STEP,
                                   std::max(1, maxSubSteps))) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(Vector3 g) {
    if (!Finite(g)) return;
    impl_->changed = true;
    impl_->world.setGravity(ToBt(g));
    for (auto& [id, b] : impl_->bodies) {
        if (b->Moving() && b->useGravity) {
            b->rb->setGravity(ToBt(g));
            b->rb->activate(false);
        }
    }
}

Vector3 PhysicsWorld::Gravity() const { return FromBt(impl_->world.getGravity()); }
float PhysicsWorld::FixedStep() const { return impl_->fixedStep; }

void PhysicsWorld::SetFixedStep(float step) {
    if (step > 0 && std::isfinite(step)) impl_->fixedStep = step;
}

int PhysicsWorld::Simulate(float dt) {
    Impl& w = *impl_;
    if (!(dt > 0) || !std::isfinite(dt)) return 0;
    w.accumulator += dt;
    int steps = int(w.accumulator / w.fixedStep);
    if (steps > w.maxSubSteps) {
        steps = w.maxSubSteps;
        w.accumulator = 0;
    } else {
        w.accumulator -= float(steps) * w.fixedStep;
    }
    if (steps == 0) return 0;

    auto& moves = w.stepMoves;  // kept between calls: no allocation per frame
    moves.clear();
    for (BodyId id : w.moves) {
        Impl::Body* b = w.Find(id);
        if (b && b->moving && b->inWorld) moves.push_back({b, b->rb->getWorldTransform(), b->moveTo});
        if (b) b->moving = false;
    }
    w.moves.clear();

    for (int i = 0; i < steps; ++i) {
        // Kinematic moves are spread over the steps so what they push gets a steady velocity.
        float t = float(i + 1) / float(steps);
        for (auto& m : moves) {
            btTransform pose;
            pose.setOrigin(m.from.getOrigin().lerp(m.to.getOrigin(), t));
            pose.setRotation(m.from.getRotation().slerp(m.to.getRotation(), t));
            m.body->rb->setWorldTransform(pose);
        }
        for (auto& m : moves) w.Touched(*m.body);
        if (!w.quiet || w.changed) {
            w.dispatcher.stepLength = w.fixedStep;
        w.world.stepSimulation(w.fixedStep, 0, w.fixedStep);
            w.changed = false;
            w.quiet = w.Quiet();
        }
        ++w.dispatcher.step;
    }
    return steps;
}

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    Impl& w = *impl_;
    auto b = std::make_unique<Impl::Body>();
    b->id = w.nextId++;
    b->type = desc.type;
    b->mass = std::isfinite(desc.mass) ? std::max(desc.mass, MIN_MASS) : 1.0f;
    b->kinematic = desc.type == BodyType::Dynamic && desc.kinematic;
    b->useGravity = desc.useGravity;
    b->layer = std::clamp(desc.layer, 0, 31);
    b->scale = Finite(desc.scale) ? desc.scale : Vector3{1, 1, 1};

    auto empty = std::make_unique<btEmptyShape>();
    btTransform start(ToBt(Finite(desc.rotation) ? desc.rotation : Quaternion{}),
                      ToBt(Finite(desc.position) ? desc.position : Vector3{}));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, empty.get());
    info.m_startWorldTransform = start;
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_linearDamping = std::clamp(desc.linearDamping, 0.0f, 1.0f);
    info.m_angularDamping = std::clamp(desc.angularDamping, 0.0f, 1.0f);
    // Until it has a shape, a body sleeps as one of the default kind.
    const BodySettings settle;
    info.m_linearSleepingThreshold = settle.sleepSpeed;
    info.m_angularSleepingThreshold = settle.sleepSpin;
    b->rb = std::make_unique<PileBody>(info);
    b->built.push_back(std::move(empty));
    b->rb->setUserIndex(int(b->id));
    b->rb->setUserPointer(&b->still);
    w.Placed(*b);
    b->rb->setUserIndex2(b->layer);
    w.ApplyMass(*b);
    w.AddToWorld(*b);
    w.Touched(*b);

    BodyId id = b->id;
    w.bodies.emplace(id, std::move(b));
    return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    Impl::Body* b = impl_->Find(id);
    if (!b) return;
    impl_->Touched(*b);
    if (!b->touchesNothing) impl_->WakeTouching(*b);
    if (b->inWorld) impl_->RemoveFromWorld(*b);
    impl_->bodies.erase(id);
}

bool PhysicsWorld::HasBody(BodyId id) const { return impl_->Find(id) != nullptr; }
std::size_t PhysicsWorld::BodyCount() const { return impl_->bodies.size(); }

void PhysicsWorld::SetInWorld(BodyId id, bool in) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->inWorld == in) return;
    impl_->changed = true;
    if (in) {
        b->rb->setLinearVelocity(btVector3(0, 0, 0));
        b->rb->setAngularVelocity(btVector3(0, 0, 0));
        b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
        impl_->AddToWorld(*b);
        b->rb->activate(false);
    } else {
        impl_->WakeTouching(*b);
        impl_->RemoveFromWorld(*b);
        b->moving = false;
    }
}

bool PhysicsWorld::IsInWorld(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b && b->inWorld;
}

int PhysicsWorld::AddShape(BodyId id, const ShapeDesc& shape, bool enabled) {
    Impl::Body* b = impl_->Find(id);
    if (!b) return -1;
    std::string why = CheckShape(shape, b->Dynamic());
    if (!why.empty()) {
        Log::Warning("Physics: shape not added: " + why);
        return -1;
    }
    int sid = b->nextShapeId++;
    b->shapes.push_back({sid, shape, enabled});
    if (enabled) impl_->Rebuild(*b);
    return sid;
}

void PhysicsWorld::RemoveShape(BodyId id, int shape) {
    Impl::Body* b = impl_->Find(id);
    if (!b) return;
    auto it = std::find_if(b->shapes.begin(), b->shapes.end(), [&](const auto& r) { return r.id == shape; });
    if (it == b->shapes.end()) return;
    bool wasOn = it->enabled;
    b->shapes.erase(it);
    if (wasOn) impl_->Rebuild(*b);
}

void PhysicsWorld::SetShapeEnabled(BodyId id, int shape, bool on) {
    Impl::Body* b = impl_->Find(id);
    if (!b) return;
    for (auto& r : b->shapes) {
        if (r.id == shape && r.enabled != on) {
            r.enabled = on;
            impl_->changed = true;
            impl_->Rebuild(*b);
            return;
        }
    }
}

bool PhysicsWorld::IsShapeEnabled(BodyId id, int shape) const {
    Impl::Body* b = impl_->Find(id);
    if (!b) return false;
    for (const auto& r : b->shapes)
        if (r.id == shape) return r.enabled;
    return false;
}

int PhysicsWorld::ShapeCount(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b ? int(b->shapes.size()) : 0;
}

void PhysicsWorld::SetTransform(BodyId id, Vector3 position, Quaternion rotation) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !Finite(position) || !Finite(rotation)) return;
    impl_->Touched(*b);
    b->moving = false;
    impl_->Teleport(*b, btTransform(ToBt(rotation), ToBt(position)));
}

void PhysicsWorld::MoveKinematic(BodyId id, Vector3 position, Quaternion rotation) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !Finite(position) || !Finite(rotation)) return;
    impl_->Touched(*b);
    btTransform to(ToBt(rotation), ToBt(position));
    if (!b->Dynamic() || !b->kinematic) {
        // A moving body has no path to follow; a static one should not move at all, but if asked
        // it is placed rather than ignored.
        impl_->Teleport(*b, to);
        return;
    }
    b->moveTo = to;
    if (!b->moving) impl_->moves.push_back(id);
    b->moving = true;
}

Vector3 PhysicsWorld::Position(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b ? FromBt(b->rb->getWorldTransform().getOrigin()) : Vector3{};
}

Quaternion PhysicsWorld::Rotation(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b ? FromBt(b->rb->getWorldTransform().getRotation()) : Quaternion{};
}

void PhysicsWorld::SetScale(BodyId id, Vector3 scale) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !Finite(scale) || b->scale == scale) return;
    impl_->changed = true;
    b->scale = scale;
    if (!b->shapes.empty()) impl_->Rebuild(*b);
}

Vector3 PhysicsWorld::Scale(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b ? b->scale : Vector3{1, 1, 1};
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    Impl::Body* b = impl_->Edit(id);
    if (!b || !std::isfinite(mass)) return;
    b->mass = std::max(mass, MIN_MASS);
    impl_->ApplyMass(*b);
}

float PhysicsWorld::Mass(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b ? b->mass : 0.0f;
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !b->Dynamic() || b->kinematic == kinematic) return;
    impl_->changed = true;
    b->kinematic = kinematic;
    b->moving = false;
    // Both ways the body starts from rest, and it re-enters the world to change its filter group.
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    impl_->Rebuild(*b);
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b && b->kinematic;
}

bool PhysicsWorld::IsDynamic(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b && b->Moving();
}

void PhysicsWorld::SetUseGravity(BodyId id, bool on) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->useGravity == on) return;
    impl_->changed = true;
    b->useGravity = on;
    impl_->ApplyMass(*b);
    b->rb->activate(false);
}

bool PhysicsWorld::UsesGravity(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b && b->useGravity;
}

void PhysicsWorld::SetMaterial(BodyId id, float friction, float restitution) {
    Impl::Body* b = impl_->Edit(id);
    if (!b || !std::isfinite(friction) || !std::isfinite(restitution)) return;
    b->rb->setFriction(std::max(0.0f, friction));
    b->rb->setRestitution(std::clamp(restitution, 0.0f, 1.0f));
}

void PhysicsWorld::SetDamping(BodyId id, float linear, float angular) {
    Impl::Body* b = impl_->Edit(id);
    if (!b || !std::isfinite(linear) || !std::isfinite(angular)) return;
    b->rb->setDamping(std::clamp(linear, 0.0f, 1.0f), std::clamp(angular, 0.0f, 1.0f));
}

void PhysicsWorld::SetLayer(BodyId id, int layer) {
    Impl::Body* b = impl_->Find(id);
    if (!b) return;
    b->layer = std::clamp(layer, 0, 31);
    b->rb->setUserIndex2(b->layer);
}

int PhysicsWorld::Layer(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b ? b->layer : 0;
}

Vector3 PhysicsWorld::LinearVelocity(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b ? FromBt(b->rb->getLinearVelocity()) : Vector3{};
}

void PhysicsWorld::SetLinearVelocity(BodyId id, Vector3 v) {
    Impl::Body* b = impl_->Edit(id);
    if (!b || !b->Moving() || !Finite(v)) return;
    b->rb->setLinearVelocity(ToBt(v));
    b->rb->activate(false);
}

Vector3 PhysicsWorld::AngularVelocity(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b ? FromBt(b->rb->getAngularVelocity()) : Vector3{};
}

void PhysicsWorld::SetAngularVelocity(BodyId id, Vector3 w) {
    Impl::Body* b = impl_->Edit(id);
    if (!b || !b->Moving() || !Finite(w)) return;
    b->rb->setAngularVelocity(ToBt(w));
    b->rb->activate(false);
}

void PhysicsWorld::AddImpulse(BodyId id, Vector3 impulse) {
    Impl::Body* b = impl_->Edit(id);
    if (!b || !b->Moving() || !Finite(impulse)) return;
    b->rb->applyCentralImpulse(ToBt(impulse));
    b->rb->activate(false);
}

void PhysicsWorld::AddVelocityChange(BodyId id, Vector3 deltaV) {
    Impl::Body* b = impl_->Edit(id);
    if (!b || !b->Moving() || !Finite(deltaV)) return;
    b->rb->setLinearVelocity(b->rb->getLinearVelocity() + ToBt(deltaV));
    b->rb->activate(false);
}

void PhysicsWorld::AddForce(BodyId id, Vector3 force) {
    Impl::Body* b = impl_->Edit(id);
    if (!b || !b->Moving() || !Finite(force)) return;
    b->rb->applyCentralForce(ToBt(force));
    b->rb->activate(false);
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b && b->Moving() && b->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyId id) {
    Impl::Body* b = impl_->Edit(id);
    if (b && b->Moving()) b->rb->activate(false);
}

void PhysicsWorld::Sleep(BodyId id) {
    Impl::Body* b = impl_->Edit(id);
    if (!b || !b->Moving()) return;
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->setActivationState(ISLAND_SLEEPING);
}

namespace {

struct NearestRay : btCollisionWorld::ClosestRayResultCallback {
    std::uint32_t layerMask;
    int child = -1;

    NearestRay(const btVector3& from, const btVector3& to, std::uint32_t mask)
        : ClosestRayResultCallback(from, to), layerMask(mask) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return (layerMask >> obj->getUserIndex2()) & 1u;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Only called for a hit nearer than the best so far. Compound children report their index.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

}  // namespace

std::optional<RayHit> PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                            std::uint32_t layerMask) const {
    if (!Finite(origin) || !Finite(direction) || !(maxDistance > 0)) return std::nullopt;
    Vector3 dir = direction.Normalized();
    if (dir.SqrMagnitude() == 0) return std::nullopt;
    float length = std::min(maxDistance, MAX_RAY_LENGTH);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    NearestRay cb(from, to, layerMask);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;

    RayHit hit;
    hit.body = BodyId(cb.m_collisionObject->getUserIndex());
    if (Impl::Body* b = impl_->Find(hit.body)) {
        if (b->directShapeId >= 0) hit.shape = b->directShapeId;
        else if (cb.child >= 0 && cb.child < int(b->childShapeIds.size())) hit.shape = b->childShapeIds[size_t(cb.child)];
    }
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = FromBt(cb.m_hitNormalWorld.normalized());
    hit.distance = float(cb.m_closestHitFraction) * length;
    return hit;
}

}  // namespace engine
