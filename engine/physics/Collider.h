#pragma once
// A collision shape of a GameObject. Switching the component off (SetEnabled(false)) takes the
// shape out of the world: it neither collides nor is hit by ray casts or taps. With a Rigidbody on
// its object or above it, the shape is part of that body; otherwise it is a fixed obstacle.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Rigidbody;

class Collider : public Component {
public:
    Collider() = default;
    // A copy gets a shape of its own.
    Collider(const Collider& o) : Component(o) {}

    // The body the shape belongs to, or null for a fixed obstacle (and before the first step).
    Rigidbody* attachedRigidbody() const;

    // The shape in the object's own frame, before its scale.
    virtual ShapeDesc Describe() const = 0;
    // True when Describe() would give d; overridden where building the description costs.
    virtual bool Describes(const ShapeDesc& d) const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // For primitives, whose Describes is asked on every sync: d is a `type` placed at `center` and
    // not turned (the measures are for the caller to compare).
    static bool IsPlacedPrimitive(const ShapeDesc& d, ShapeType type, Vector3 center) {
        return d.type == type && d.center == center && d.rotation == Quaternion{} && d.points.empty() && d.children.empty();
    }

private:
    friend class PhysicsSystem;
    BodyId body_ = 0;      // the body carrying the shape
    int shape_ = -1;       // its id within that body
    bool ownsBody_ = false;
    Ref<Rigidbody> owner_;
    ShapeDesc described_;  // Describe() when the shape was built
    // Where the collider's object sits in its body's object (a child's collider); identity when
    // they are one object.
    Vector3 relPosition_{};
    Quaternion relRotation_{};
    Vector3 relScale_{1, 1, 1};
    Vector3 appliedScale_{1, 1, 1};
    bool poseKnown_ = false;
    Vector3 lastPosition_{};
    Quaternion lastRotation_{};
};

}  // namespace engine
