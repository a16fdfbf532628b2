/*
 * Passes motion requests to the physics world and keeps them in the component while there is no
 * body to receive them. Changes go through Ready, which has the system prepare the body first;
 * reads take what is there and fall back to the pending velocity or the transform. Move targets
 * are only recorded, for the physics step to pick up. Enabling adds the component to the physics
 * system; disabling and destroying remove it.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

// Only the settings are copied. body_, the applied values, the known pose and the pending
// velocities take their in-class defaults, so the copy does not hold the source's body id.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o), mass(o.mass), drag(o.drag), angularDrag(o.angularDrag), useGravity(o.useGravity),
      isKinematic(o.isKinematic) {}

namespace {
// The world holding rb's body, making the body first when it can exist.
PhysicsWorld* Ready(Rigidbody* rb) {
    PhysicsSystem* s = PhysicsSystem::Get();
    return s && s->Prepare(rb) ? &s->world() : nullptr;
}
}  // namespace

Vector3 Rigidbody::velocity() const {
    PhysicsSystem* s = PhysicsSystem::Find();
    return s && body_ ? s->world().LinearVelocity(body_) : pendingVelocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (PhysicsWorld* w = Ready(this)) w->SetLinearVelocity(body_, v);
    else pendingVelocity_ = v;
}

Vector3 Rigidbody::angularVelocity() const {
    PhysicsSystem* s = PhysicsSystem::Find();
    return s && body_ ? s->world().AngularVelocity(body_) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (PhysicsWorld* world = Ready(this)) world->SetAngularVelocity(body_, w);
    else pendingAngularVelocity_ = w;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    PhysicsWorld* w = Ready(this);
    if (!w) {
        // No body yet (the object is still being built): keep the effect for its first step.
        if (isKinematic) return;
        // The same floor on both dividing modes below: a mass under MIN_MASS counts as MIN_MASS.
        float m = std::max(mass, PhysicsWorld::MIN_MASS);
        PhysicsSystem* s = PhysicsSystem::Find();
        float step = s ? s->world().FixedStep() : PhysicsWorld::DEFAULT_FIXED_STEP;
        switch (mode) {
            // Turns a force over one step into the velocity it would give: force 10, mass 2 and a
            // step of 0.02 add 10 * (0.02 / 2) = 0.1.
            case ForceMode::Force: pendingVelocity_ += force * (step / m); break;
            case ForceMode::Acceleration: pendingVelocity_ += force * step; break;
            case ForceMode::Impulse: pendingVelocity_ += force / m; break;
            case ForceMode::VelocityChange: pendingVelocity_ += force; break;
        }
        return;
    }
    switch (mode) {
        case ForceMode::Force: w->AddForce(body_, force); break;
        // The world takes a force, so multiplying by the body's own mass cancels the mass out of
        // the resulting acceleration.
        case ForceMode::Acceleration: w->AddForce(body_, force * w->Mass(body_)); break;
        case ForceMode::Impulse: w->AddImpulse(body_, force); break;
        case ForceMode::VelocityChange: w->AddVelocityChange(body_, force); break;
    }
}

// A second call before the step replaces the first target. Position and rotation have separate
// flags, so setting one leaves the other alone.
void Rigidbody::MovePosition(Vector3 position) {
    movePending_ = true;
    movePositionSet_ = true;
    movePosition_ = position;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    movePending_ = true;
    moveRotationSet_ = true;
    moveRotation_ = rotation;
}

Vector3 Rigidbody::position() const {
    PhysicsSystem* s = PhysicsSystem::Find();
    if (s && body_) return s->world().Position(body_);
    return transform() ? transform()->position() : Vector3{};
}

Quaternion Rigidbody::rotation() const {
    PhysicsSystem* s = PhysicsSystem::Find();
    if (s && body_) return s->world().Rotation(body_);
    return transform() ? transform()->rotation() : Quaternion{};
}

bool Rigidbody::IsSleeping() const {
    PhysicsSystem* s = PhysicsSystem::Find();
    return s && body_ && s->world().IsSleeping(body_);
}

void Rigidbody::Sleep() {
    if (PhysicsWorld* w = Ready(this)) w->Sleep(body_);
}

void Rigidbody::WakeUp() {
    if (PhysicsWorld* w = Ready(this)) w->WakeUp(body_);
}

void Rigidbody::OnEnable() {
    if (PhysicsSystem* s = PhysicsSystem::Get()) s->Add(this);
}

void Rigidbody::OnDisable() {
    // The flag tells the system whether the component is only switched off (false) or going away
    // (true, from OnDestroy).
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->Remove(this, false);
}

void Rigidbody::OnDestroy() {
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->Remove(this, true);
}

}  // namespace engine
