#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Bullet cannot cast an infinite ray; this is far beyond any scene of the game.
constexpr float MAX_RAY_LENGTH = 1e5f;
// Thin shapes need a thinner margin than Bullet's 4 cm or items look like they float.
constexpr float HULL_MARGIN = 0.01f;
constexpr float BOX_MARGIN = 0.04f;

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
// with the bodies, and is tested afresh only every STILL_PAIR_PERIOD steps; everything else is
// tested every step as usual.

namespace {

constexpr unsigned STILL_PAIR_PERIOD = 4;
// Below these a body drifts about 3 mm at most between two fresh tests.
constexpr float STILL_SPEED = 0.05f;  // metres per second
constexpr float STILL_SPIN = 0.1f;    // radians per second

// Counts the steps; a body's user index 3 holds the step it was last placed or rebuilt at.
struct PileDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    unsigned step = 0;
    btManifoldArray scratch;

    bool Still(const btCollisionObject* o) const {
        if (step - unsigned(o->getUserIndex3()) < STILL_PAIR_PERIOD) return false;
        if (o->isStaticObject()) return true;
        if (o->isKinematicObject()) return false;
        // A stale contact on a ball or a capsule turns with it and rolls it: those are always
        // tested afresh.
        const int shape = o->getCollisionShape()->getShapeType();
        if (shape == SPHERE_SHAPE_PROXYTYPE || shape == CAPSULE_SHAPE_PROXYTYPE) return false;
        const btRigidBody* rb = btRigidBody::upcast(o);
        return rb && rb->getLinearVelocity().length2() < STILL_SPEED * STILL_SPEED &&
               rb->getAngularVelocity().length2() < STILL_SPIN * STILL_SPIN;
    }

    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto& self = static_cast<PileDispatcher&>(d);
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        // Pairs take their fresh test on different steps, so the work is spread evenly.
        const unsigned phase = unsigned(pair.m_pProxy0->m_uniqueId + pair.m_pProxy1->m_uniqueId) + self.step;
        if (!pair.m_algorithm || phase % STILL_PAIR_PERIOD == 0 || !self.Still(a) || !self.Still(b) ||
            !d.needsCollision(a, b)) {
            defaultNearCallback(pair, d, info);
            return;
        }
        self.scratch.resize(0);
        pair.m_algorithm->getAllContactManifolds(self.scratch);
        for (int i = 0; i < self.scratch.size(); ++i) {
            btPersistentManifold* m = self.scratch[i];
            m->refreshContactPoints(m->getBody0()->getWorldTransform(), m->getBody1()->getWorldTransform());
        }
    }
};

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

        bool Dynamic() const { return type == BodyType::Dynamic; }
        bool Moving() const { return Dynamic() && !kinematic; }
    };

    float fixedStep;
    int maxSubSteps;
    float accumulator = 0;
    BodyId nextId = 1;

    btDefaultCollisionConfiguration config;
    PileDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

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
        // Bullet keeps this one setting for the whole process; every world wants the same.
        gDeactivationTime = SLEEP_DELAY;
    }

    ~Impl() {
        for (auto& [id, b] : bodies)
            if (b->inWorld) world.removeRigidBody(b->rb.get());
    }

    Body* Find(BodyId id) const {
        auto it = bodies.find(id);
        return it == bodies.end() ? nullptr : it->second.get();
    }

    // Builds one Bullet shape for d at the body's scale; compound children are flattened into
    // `compound` so a ray hit can be traced back to its shape id.
    btCollisionShape* Build(Body& b, const ShapeDesc& d, Vector3 s) {
        std::unique_ptr<btCollisionShape> shape;
        switch (d.type) {
            case ShapeType::Box: {
                Vector3 h = Vector3::Scale(d.halfExtents, s);
                auto box = std::make_unique<btBoxShape>(ToBt(h));
                box->setMargin(std::min(BOX_MARGIN, 0.2f * std::min(h.x, std::min(h.y, h.z))));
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
                shape->setMargin(std::min(BOX_MARGIN, 0.2f * std::min(r, h)));
                break;
            }
            case ShapeType::Cone: {
                float r = d.radius * RadialOf(s, d.axis);
                float h = d.height * AxisOf(s, d.axis);
                if (d.axis == 0) shape = std::make_unique<btConeShapeX>(r, h);
                else if (d.axis == 1) shape = std::make_unique<btConeShape>(r, h);
                else shape = std::make_unique<btConeShapeZ>(r, h);
                shape->setMargin(HULL_MARGIN);
                break;
            }
            case ShapeType::ConvexHull: {
                auto hull = std::make_unique<btConvexHullShape>();
                for (auto p : d.points) hull->addPoint(ToBt(Vector3::Scale(p, s)), false);
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();  // keeps only the hull's corners: cheaper support queries
                hull->setMargin(HULL_MARGIN);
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
            if (other) const_cast<btCollisionObject*>(other)->activate(false);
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
        } else {
            rb.setCcdMotionThreshold(0);
        }
    }

    // Rebuilds the Bullet shape from the enabled shape records and re-enters the world, so that
    // filter groups and contact pairs start afresh.
    void Rebuild(Body& b) {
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
        WakeTouching(b);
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
        w.world.stepSimulation(w.fixedStep, 0, w.fixedStep);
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
    // A pile thrown up by the shuffle settles within about a second with these; lower and it
    // jitters awake far longer, much higher and items would freeze mid-slide.
    info.m_linearSleepingThreshold = 0.5f;
    info.m_angularSleepingThreshold = 0.6f;
    b->rb = std::make_unique<btRigidBody>(info);
    b->built.push_back(std::move(empty));
    b->rb->setUserIndex(int(b->id));
    w.Placed(*b);
    b->rb->setUserIndex2(b->layer);
    w.ApplyMass(*b);
    w.AddToWorld(*b);

    BodyId id = b->id;
    w.bodies.emplace(id, std::move(b));
    return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    Impl::Body* b = impl_->Find(id);
    if (!b) return;
    impl_->WakeTouching(*b);
    if (b->inWorld) impl_->RemoveFromWorld(*b);
    impl_->bodies.erase(id);
}

bool PhysicsWorld::HasBody(BodyId id) const { return impl_->Find(id) != nullptr; }
std::size_t PhysicsWorld::BodyCount() const { return impl_->bodies.size(); }

void PhysicsWorld::SetInWorld(BodyId id, bool in) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->inWorld == in) return;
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
    b->moving = false;
    impl_->Teleport(*b, btTransform(ToBt(rotation), ToBt(position)));
}

void PhysicsWorld::MoveKinematic(BodyId id, Vector3 position, Quaternion rotation) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !Finite(position) || !Finite(rotation)) return;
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
    b->scale = scale;
    if (!b->shapes.empty()) impl_->Rebuild(*b);
}

Vector3 PhysicsWorld::Scale(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b ? b->scale : Vector3{1, 1, 1};
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    Impl::Body* b = impl_->Find(id);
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
    b->useGravity = on;
    impl_->ApplyMass(*b);
    b->rb->activate(false);
}

bool PhysicsWorld::UsesGravity(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b && b->useGravity;
}

void PhysicsWorld::SetMaterial(BodyId id, float friction, float restitution) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !std::isfinite(friction) || !std::isfinite(restitution)) return;
    b->rb->setFriction(std::max(0.0f, friction));
    b->rb->setRestitution(std::clamp(restitution, 0.0f, 1.0f));
}

void PhysicsWorld::SetDamping(BodyId id, float linear, float angular) {
    Impl::Body* b = impl_->Find(id);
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
    Impl::Body* b = impl_->Find(id);
    if (!b || !b->Moving() || !Finite(v)) return;
    b->rb->setLinearVelocity(ToBt(v));
    b->rb->activate(false);
}

Vector3 PhysicsWorld::AngularVelocity(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b ? FromBt(b->rb->getAngularVelocity()) : Vector3{};
}

void PhysicsWorld::SetAngularVelocity(BodyId id, Vector3 w) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !b->Moving() || !Finite(w)) return;
    b->rb->setAngularVelocity(ToBt(w));
    b->rb->activate(false);
}

void PhysicsWorld::AddImpulse(BodyId id, Vector3 impulse) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !b->Moving() || !Finite(impulse)) return;
    b->rb->applyCentralImpulse(ToBt(impulse));
    b->rb->activate(false);
}

void PhysicsWorld::AddVelocityChange(BodyId id, Vector3 deltaV) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !b->Moving() || !Finite(deltaV)) return;
    b->rb->setLinearVelocity(b->rb->getLinearVelocity() + ToBt(deltaV));
    b->rb->activate(false);
}

void PhysicsWorld::AddForce(BodyId id, Vector3 force) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !b->Moving() || !Finite(force)) return;
    b->rb->applyCentralForce(ToBt(force));
    b->rb->activate(false);
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    Impl::Body* b = impl_->Find(id);
    return b && b->Moving() && b->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyId id) {
    Impl::Body* b = impl_->Find(id);
    if (b && b->Moving()) b->rb->activate(false);
}

void PhysicsWorld::Sleep(BodyId id) {
    Impl::Body* b = impl_->Find(id);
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
