/*
 * Enters the collider in the physics system when enabled and takes it out when disabled; the
 * system builds the shape later, at a sync.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Rigidbody* Collider::attachedRigidbody() const {
    // Once attached, the recorded owner decides; before that, the hierarchy is searched upwards.
    if (body_) return owner_ ? owner_.get() : nullptr;
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

bool Collider::Describes(const ShapeDesc& d) const { return Describe() == d; }

void Collider::OnEnable() {
    if (PhysicsSystem* s = PhysicsSystem::Get()) s->Add(this);
}

void Collider::OnDisable() {
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->Remove(this);
}

}  // namespace engine
