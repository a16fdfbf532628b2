/*
 * Forwards static scene queries and gravity calls to the current engine's PhysicsSystem, turning
 * its absence into a miss, a null or a default. Queries look the system up without creating it,
 * while the gravity calls create it on first use.
 */
#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask) {
    PhysicsSystem* s = PhysicsSystem::Find();
    return s && s->Raycast(ray, hit, maxDistance, layerMask);
}

bool Physics::RaycastAsStepped(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask) {
    PhysicsSystem* s = PhysicsSystem::Find();
    return s && s->Raycast(ray, hit, maxDistance, layerMask, false);
}

// The direction is normalised here, so maxDistance and hit.distance are in world units whatever
// length the caller passes.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, std::uint32_t layerMask) {
    return Raycast(Ray{origin, direction.Normalized()}, hit, maxDistance, layerMask);
}

GameObject* Physics::ObjectAtScreenPoint(Vector2 screen) {
    PhysicsSystem* s = PhysicsSystem::Find();
    return s ? s->ObjectAtScreenPoint(screen) : nullptr;
}

// Without an engine this gives the same value a new world starts with.
Vector3 Physics::gravity() {
    PhysicsSystem* s = PhysicsSystem::Get();
    return s ? s->world().Gravity() : Vector3{0, -9.81f, 0};
}

// Without an engine the new value is dropped, not kept for later.
void Physics::SetGravity(Vector3 g) {
    if (PhysicsSystem* s = PhysicsSystem::Get()) s->world().SetGravity(g);
}

void Physics::SyncTransforms() {
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->SyncTransforms();
}

}  // namespace engine
