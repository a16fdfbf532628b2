/*
 * Keeps engine components and the physics world in step. Each sync first pushes rigidbodies
 * (settings, scale, moves), then matches each collider to the nearest usable rigidbody above it,
 * or gives it a fixed body of its own. OnPhysics syncs, steps the world and pulls the poses of
 * moved bodies back into their transforms. Changes are found by comparing with the values last
 * sent, so whatever writes to the world must also update those records. Ray hits are traced back
 * to components through shapeOwners_, which has to change together with a collider's body and
 * shape handles.
 */
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

float MaxOf(Vector3 v) { return std::max(v.x, std::max(v.y, v.z)); }
float AxisOf(Vector3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
// The larger of the two scales across the axis, as a round section cannot stretch unevenly: axis 1
// with scale (2, 3, 0.5) gives 2.
float RadialOf(Vector3 v, int axis) {
    return axis == 0 ? std::max(v.y, v.z) : axis == 1 ? std::max(v.x, v.z) : std::max(v.x, v.y);
}

// d with its sizes and placement scaled by s (a child collider's scale relative to its body).
ShapeDesc Scaled(ShapeDesc d, Vector3 s) {
    // A mirrored object has a negative scale, which would give negative sizes that the world
    // refuses.
    s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    d.center = Vector3::Scale(d.center, s);
    switch (d.type) {
        case ShapeType::Box: d.halfExtents = Vector3::Scale(d.halfExtents, s); break;
        case ShapeType::Sphere: d.radius *= MaxOf(s); break;
        case ShapeType::Capsule:
        case ShapeType::Cylinder:
        case ShapeType::Cone:
            // A bad axis is left as it is; AddShape refuses such a shape later.
            if (d.axis >= 0 && d.axis <= 2) {
                d.radius *= RadialOf(s, d.axis);
                d.height *= AxisOf(s, d.axis);
            }
            break;
        case ShapeType::ConvexHull:
            for (auto& p : d.points) p = Vector3::Scale(p, s);
            break;
        case ShapeType::Compound:
            for (auto& c : d.children) c = Scaled(c, s);
            break;
        case ShapeType::Plane: break;
    }
    return d;
}

std::string Where(const Component& c) {
    return c.TypeName() + " on '" + (c.gameObject() ? c.gameObject()->name : std::string("?")) + "'";
}

}  // namespace

PhysicsSystem::PhysicsSystem() : engine_(Engine::Current()) {
    // The callback captures this, so the destructor has to clear it before the system goes.
    if (engine_) engine_->input().worldRaycaster = [this](Vector2 p) { return ObjectAtScreenPoint(p); };
}

PhysicsSystem::~PhysicsSystem() {
    if (engine_) engine_->input().worldRaycaster = nullptr;
    // The world goes with this system; no component may keep a handle into it.
    for (auto& r : rigidbodies_)
        if (r) r.raw()->body_ = 0;
    for (auto& c : colliders_)
        if (c) {
            c.raw()->body_ = 0;
            c.raw()->shape_ = -1;
        }
}

PhysicsSystem* PhysicsSystem::Get() {
    Engine* e = Engine::Current();
    return e ? &e->GetSystem<PhysicsSystem>() : nullptr;
}

PhysicsSystem* PhysicsSystem::Find() {
    Engine* e = Engine::Current();
    return e ? e->FindSystem<PhysicsSystem>() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsSystem::Add(Rigidbody* rb) {
    // Adding a component twice leaves a single entry.
    if (std::none_of(rigidbodies_.begin(), rigidbodies_.end(), [&](auto& r) { return r.Is(rb); }))
        rigidbodies_.emplace_back(rb);
    // A body that was only switched off still exists outside the world, with its shapes, and goes
    // back in here.
    if (rb->body_ && !world_.IsInWorld(rb->body_)) {
        world_.SetInWorld(rb->body_, true);
        rb->poseKnown_ = false;  // it may have been moved while away
    }
}

// Switching off takes the body out of the world but keeps it and its handle; destruction frees it
// for good.
void PhysicsSystem::Remove(Rigidbody* rb, bool destroyed) {
    std::erase_if(rigidbodies_, [&](auto& r) { return !r || r.Is(rb); });
    // A move asked for before removal must not be carried out when the component comes back.
    rb->movePending_ = rb->movedThisStep_ = false;
    if (!rb->body_) return;
    if (!destroyed) {
        world_.SetInWorld(rb->body_, false);
        return;
    }
    // Shapes of colliders still attached go with the body; they find a new home at the next sync.
    for (auto& c : colliders_)
        if (c && c.raw()->body_ == rb->body_ && !c.raw()->ownsBody_) {
            // The key is made from the two handles, so the entry has to go before they are
            // cleared.
            shapeOwners_.erase(Key(c.raw()->body_, c.raw()->shape_));
            c.raw()->body_ = 0;
            c.raw()->shape_ = -1;
            c.raw()->owner_ = nullptr;
        }
    world_.DestroyBody(rb->body_);
    rb->body_ = 0;
}

void PhysicsSystem::Add(Collider* c) {
    if (std::none_of(colliders_.begin(), colliders_.end(), [&](auto& r) { return r.Is(c); })) colliders_.emplace_back(c);
}

void PhysicsSystem::Remove(Collider* c) {
    std::erase_if(colliders_, [&](auto& r) { return !r || r.Is(c); });
    Detach(*c);
}

// ---------------------------------------------------------------------------------------------
// Bodies

bool PhysicsSystem::Prepare(Rigidbody* rb) {
    // Makes the body on first need; after that it sends only the settings that differ from the
    // last ones applied. A body that already exists counts as prepared even while its component is
    // off.
    if (!rb || !rb->IsAlive()) return false;
    if (!rb->body_) {
        if (!rb->isActiveAndEnabled()) return false;
        Transform* t = rb->transform();
        BodyDesc d;
        d.mass = rb->mass;
        d.kinematic = rb->isKinematic;
        d.useGravity = rb->useGravity;
        d.position = t->position();
        d.rotation = t->rotation();
        d.scale = t->lossyScale();
        d.layer = rb->gameObject()->layer;
        d.linearDamping = rb->drag;
        d.angularDamping = rb->angularDrag;
        rb->body_ = world_.CreateBody(d);
        // Recording what the body was made with keeps the next sync from sending it all again.
        rb->appliedMass_ = rb->mass;
        rb->appliedKinematic_ = rb->isKinematic;
        rb->appliedGravity_ = rb->useGravity;
        rb->appliedDrag_ = rb->drag;
        rb->appliedAngularDrag_ = rb->angularDrag;
        rb->appliedLayer_ = d.layer;
        rb->appliedScale_ = d.scale;
        rb->poseKnown_ = true;
        rb->lastPosition_ = d.position;
        rb->lastRotation_ = d.rotation;
        // Velocities set before the body existed were held back; they are handed over once and
        // then cleared.
        if (rb->pendingVelocity_ != Vector3{}) world_.SetLinearVelocity(rb->body_, rb->pendingVelocity_);
        if (rb->pendingAngularVelocity_ != Vector3{}) world_.SetAngularVelocity(rb->body_, rb->pendingAngularVelocity_);
        rb->pendingVelocity_ = rb->pendingAngularVelocity_ = Vector3{};
        return true;
    }
    const BodyId b = rb->body_;
    // The mass asked for is recorded, not the raised one the world uses, so a change to 0 warns
    // once and not at every sync.
    if (rb->mass != rb->appliedMass_) {
        if (!(rb->mass > 0)) Log::Warning(Where(*rb) + ": mass must be above zero; using the smallest mass");
        world_.SetMass(b, rb->mass);
        rb->appliedMass_ = rb->mass;
    }
    if (rb->isKinematic != rb->appliedKinematic_) {
        world_.SetKinematic(b, rb->isKinematic);
        rb->appliedKinematic_ = rb->isKinematic;
        // The world forgets a pending kinematic target on this switch, so there is no move left to
        // read back.
        rb->movedThisStep_ = false;
    }
    if (rb->useGravity != rb->appliedGravity_) {
        world_.SetUseGravity(b, rb->useGravity);
        rb->appliedGravity_ = rb->useGravity;
    }
    if (rb->drag != rb->appliedDrag_ || rb->angularDrag != rb->appliedAngularDrag_) {
        world_.SetDamping(b, rb->drag, rb->angularDrag);
        rb->appliedDrag_ = rb->drag;
        rb->appliedAngularDrag_ = rb->angularDrag;
    }
    if (GameObject* go = rb->gameObject(); go && go->layer != rb->appliedLayer_) {
        world_.SetLayer(b, go->layer);
        rb->appliedLayer_ = go->layer;
    }
    return true;
}

// The answer, false included, is kept for the current sync number: a body with three colliders is
// asked for four times but prepared once.
bool PhysicsSystem::PrepareInSync(Rigidbody* rb) {
    if (rb->preparedInSync_ != sync_) {
        rb->preparedInSync_ = sync_;
        rb->prepared_ = Prepare(rb);
    }
    return rb->prepared_;
}

// A move requested through the component takes precedence over a changed transform.
void PhysicsSystem::PushRigidbody(Rigidbody& rb) {
    if (!PrepareInSync(&rb)) return;
    Transform* t = rb.transform();
    Vector3 scale = t->lossyScale();
    if (scale != rb.appliedScale_) {
        world_.SetScale(rb.body_, scale);
        rb.appliedScale_ = scale;
    }
    if (rb.movePending_) {
        // If only the position or only the rotation was set, the other half comes from the world's
        // current pose.
        Vector3 p = rb.movePositionSet_ ? rb.movePosition_ : world_.Position(rb.body_);
        Quaternion q = rb.moveRotationSet_ ? rb.moveRotation_ : world_.Rotation(rb.body_);
        if (rb.isKinematic) {
            // A kinematic body travels to its target over the coming steps and so pushes what it
            // meets; a dynamic one is placed there at once.
            world_.MoveKinematic(rb.body_, p, q);
            rb.movedThisStep_ = true;
        } else {
            world_.SetTransform(rb.body_, p, q);
        }
        rb.movePending_ = rb.movePositionSet_ = rb.moveRotationSet_ = false;
        // The transform still holds the old pose, so it must not be compared or sent now;
        // PullRigidbody updates it after a step.
        return;
    }
    Vector3 p = t->position();
    Quaternion q = t->rotation();
    // The last known pose includes what the simulation wrote back, so a difference here means
    // something else moved the transform.
    if (!rb.poseKnown_ || p != rb.lastPosition_ || q != rb.lastRotation_) {
        world_.SetTransform(rb.body_, p, q);
        rb.poseKnown_ = true;
        rb.lastPosition_ = p;
        rb.lastRotation_ = q;
    }
}

void PhysicsSystem::PullRigidbody(Rigidbody& rb) {
    if (!rb.body_ || !world_.IsInWorld(rb.body_)) return;
    // Kinematic bodies are read back only after a requested move, dynamic ones while awake;
    // sleeping bodies cost no transform writes.
    bool moved = rb.movedThisStep_ || (world_.IsDynamic(rb.body_) && !world_.IsSleeping(rb.body_));
    rb.movedThisStep_ = false;
    if (!moved) return;
    Transform* t = rb.transform();
    t->SetPosition(world_.Position(rb.body_));
    t->SetRotation(world_.Rotation(rb.body_));
    // Read back, so that rounding in the hierarchy does not look like a move by game code.
    rb.poseKnown_ = true;
    rb.lastPosition_ = t->position();
    rb.lastRotation_ = t->rotation();
}

// ---------------------------------------------------------------------------------------------
// Colliders

void PhysicsSystem::Detach(Collider& c) {
    // A fixed body made for this collider goes together with its shape; on a rigidbody's body only
    // this one shape is removed.
    if (c.body_) {
        shapeOwners_.erase(Key(c.body_, c.shape_));
        if (c.ownsBody_) world_.DestroyBody(c.body_);
        else if (c.shape_ >= 0) world_.RemoveShape(c.body_, c.shape_);
    }
    c.body_ = 0;
    c.shape_ = -1;
    c.ownsBody_ = false;
    c.owner_ = nullptr;
    c.poseKnown_ = false;
}

// Expects a detached collider and, if there is an owner, one whose body exists.
void PhysicsSystem::Attach(Collider& c, Rigidbody* owner) {
    Transform* t = c.transform();
    // Kept as the component describes it, before any scaling, because SyncCollider compares the
    // component's fields with it.
    c.described_ = c.Describe();
    if (owner) {
        ShapeDesc placed = c.described_;
        if (owner->gameObject() != c.gameObject()) {
            // Scale first, then rotate, then offset: centre (1, 0, 0) with relative scale (2, 1,
            // 1), no rotation and offset (0, 3, 0) ends at (2, 3, 0). The body's own scale is left
            // to the world, which applies it when building the shape.
            placed = Scaled(placed, c.relScale_);
            placed.center = c.relPosition_ + c.relRotation_ * placed.center;
            placed.rotation = c.relRotation_ * placed.rotation;
        }
        c.body_ = owner->body_;
        c.owner_ = Ref<Rigidbody>(owner);
        c.ownsBody_ = false;
        // A refused shape returns -1 while body_ stays set, so later syncs see no change and
        // neither retry nor warn again.
        c.shape_ = world_.AddShape(c.body_, placed);
    } else {
        BodyDesc d;
        d.type = BodyType::Static;
        d.position = t->position();
        d.rotation = t->rotation();
        d.scale = t->lossyScale();
        d.layer = c.gameObject()->layer;
        c.body_ = world_.CreateBody(d);
        c.ownsBody_ = true;
        c.appliedScale_ = d.scale;
        c.poseKnown_ = true;
        c.lastPosition_ = d.position;
        c.lastRotation_ = d.rotation;
        c.shape_ = world_.AddShape(c.body_, c.described_);
    }
    // An unusable shape stays out of the world until its fields change.
    if (c.shape_ < 0) Log::Warning(Where(c) + " has an unusable shape and is left out of physics");
    else shapeOwners_[Key(c.body_, c.shape_)] = Ref<Collider>(&c);
}

void PhysicsSystem::SyncCollider(Collider& c) {
    Rigidbody* owner = nullptr;
    // A body on the collider's own object is the one the walk below would find first; most
    // colliders have one, and the walk's component look-ups cost more than the rest of the sync.
    if (Rigidbody* own = c.owner_ ? c.owner_.raw() : nullptr;
        own && own->gameObject() == c.gameObject() && own->isActiveAndEnabled() && PrepareInSync(own))
        owner = own;
    // The nearest usable body wins; one that is switched off is passed over in favour of one
    // further up.
    for (Transform* t = c.transform(); t && !owner; t = t->parent())
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled() && PrepareInSync(rb))
            owner = rb;

    bool relChanged = false;
    if (owner && owner->gameObject() != c.gameObject()) {
        Transform* ot = owner->transform();
        Transform* ct = c.transform();
        Vector3 relPos = ot->InverseTransformPoint(ct->position());
        Quaternion relRot = (ot->rotation().Inverse() * ct->rotation()).Normalized();
        Vector3 os = ot->lossyScale(), cs = ct->lossyScale();
        // A zero body scale would divide by zero, so the collider's own scale is used instead.
        // Otherwise 6 under a body scaled by 2 gives 3, and the world multiplies by 2 again.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        Vector3 relScale{div(cs.x, os.x), div(cs.y, os.y), div(cs.z, os.z)};
        // Compare before overwriting; the new values must be stored by the time Attach reads them.
        relChanged = relPos != c.relPosition_ || relRot != c.relRotation_ || relScale != c.relScale_;
        c.relPosition_ = relPos;
        c.relRotation_ = relRot;
        c.relScale_ = relScale;
    } else if (owner) {
        // On the body's own object the offset is none; anything else is left over from an earlier
        // owner.
        relChanged = c.relPosition_ != Vector3{} || c.relRotation_ != Quaternion{} || c.relScale_ != Vector3{1, 1, 1};
        c.relPosition_ = {};
        c.relRotation_ = {};
        c.relScale_ = {1, 1, 1};
    }

    // The handle is compared too, since the same rigidbody may have a new body. Without an owner,
    // the collider must have a fixed body of its own.
    bool ownerChanged = owner ? !c.owner_.Is(owner) || c.body_ != owner->body_ : !c.ownsBody_;
    // Shapes are not edited in place: any change of owner, placement or description replaces the
    // shape.
    if (!c.body_ || !world_.HasBody(c.body_) || ownerChanged || relChanged || !c.Describes(c.described_)) {
        Detach(c);
        Attach(c, owner);
        return;
    }
    // A shape on a rigidbody moves and scales with that body, which PushRigidbody looks after.
    if (!c.ownsBody_) return;

    // A fixed obstacle follows its transform when game code moves it.
    Transform* t = c.transform();
    Vector3 p = t->position();
    Quaternion q = t->rotation();
    if (!c.poseKnown_ || p != c.lastPosition_ || q != c.lastRotation_) {
        world_.SetTransform(c.body_, p, q);
        c.poseKnown_ = true;
        c.lastPosition_ = p;
        c.lastRotation_ = q;
    }
    Vector3 s = t->lossyScale();
    // Compared first because a new scale makes the world rebuild the body's shape.
    if (s != c.appliedScale_) {
        world_.SetScale(c.body_, s);
        c.appliedScale_ = s;
    }
    // Sent unconditionally: the world only stores the number and wakes nothing.
    world_.SetLayer(c.body_, c.gameObject()->layer);
}

// ---------------------------------------------------------------------------------------------
// The frame

void PhysicsSystem::SyncTransforms() {
    // A new number makes every answer kept by PrepareInSync out of date.
    if (++sync_ == 0) sync_ = 1;  // 0 stands for never
    std::erase_if(rigidbodies_, [](auto& r) { return !r; });
    std::erase_if(colliders_, [](auto& r) { return !r; });
    // Index loops: a sync never adds or removes components, but stays safe if one adds some.
    for (size_t i = 0; i < rigidbodies_.size(); ++i)
        if (Rigidbody* r = rigidbodies_[i] ? rigidbodies_[i].raw() : nullptr) PushRigidbody(*r);
    for (size_t i = 0; i < colliders_.size(); ++i)
        if (Collider* c = colliders_[i] ? colliders_[i].raw() : nullptr) SyncCollider(*c);
}

void PhysicsSystem::OnPhysics(float dt) {
    SyncTransforms();
    // Set even if no step follows, because RaycastAsStepped only needs the sync to have happened.
    steppedFrame_ = Time::frameCount;
    // Short frames may add up before a step runs: with a step of 0.02, two frames of 0.015 give no
    // step, then one with 0.01 left over. Without a step no pose has changed, and movedThisStep_
    // waits for the next one.
    if (world_.Simulate(dt) == 0) return;
    for (auto& r : rigidbodies_)
        if (r) PullRigidbody(*r.raw());
}

bool PhysicsSystem::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask, bool syncFirst) {
    if (syncFirst || steppedFrame_ != Time::frameCount) SyncTransforms();
    auto h = world_.Raycast(ray.origin, ray.direction, maxDistance, layerMask);
    if (!h) return false;
    auto it = shapeOwners_.find(Key(h->body, h->shape));
    // A shape whose collider is no longer known counts as a miss, and hit is left untouched.
    if (it == shapeOwners_.end() || !it->second) return false;
    Collider* c = it->second.raw();
    hit.collider = c;
    hit.rigidbody = c->owner_ ? c->owner_.raw() : nullptr;
    hit.point = h->point;
    hit.normal = h->normal;
    hit.distance = h->distance;
    return true;
}

GameObject* PhysicsSystem::ObjectAtScreenPoint(Vector2 screen) {
    Camera* cam = Camera::main();
    if (!cam) return nullptr;
    RaycastHit hit;
    // The far clip distance limits the ray, and the default mask skips the layer that ignores
    // raycasts.
    if (!Raycast(cam->ScreenPointToRay(screen), hit, cam->farClipPlane, Physics::DefaultRaycastLayers)) return nullptr;
    return hit.rigidbody ? hit.rigidbody->gameObject() : hit.collider->gameObject();
}

}  // namespace engine
