#pragma once
// Joins the physics world to the frame loop: before each step the transforms of fixed and kinematic
// bodies (and any body game code has moved) go to the world; after it, moving bodies write their
// pose back to their transforms. Bodies are made on first need, so a copied object gets its own.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Collider;
class Rigidbody;

class PhysicsSystem : public EngineSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    // The current engine's physics, made on first use; null without an engine.
    static PhysicsSystem* Get();
    // The current engine's physics if it has been made.
    static PhysicsSystem* Find();

    PhysicsWorld& world() { return world_; }
    void OnPhysics(float dt) override;
    void SyncTransforms();
    // With `syncFirst` false the transforms are synced only if no step has synced them this frame.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask, bool syncFirst = true);
    GameObject* ObjectAtScreenPoint(Vector2 screen);

    // Called by the components.
    void Add(Rigidbody* rb);
    void Remove(Rigidbody* rb, bool destroyed);
    void Add(Collider* c);
    void Remove(Collider* c);
    // Creates the body if needed and sends changed settings; false when it cannot exist yet.
    bool Prepare(Rigidbody* rb);

private:
    // Prepare once a sync: the body's own push and each of its colliders ask.
    bool PrepareInSync(Rigidbody* rb);
    unsigned sync_ = 0;
    std::int64_t steppedFrame_ = -1;  // the frame whose step last synced the transforms
    void PushRigidbody(Rigidbody& rb);
    void SyncCollider(Collider& c);
    void Detach(Collider& c);
    void Attach(Collider& c, Rigidbody* owner);
    void PullRigidbody(Rigidbody& rb);
    static std::uint64_t Key(BodyId body, int shape) { return (std::uint64_t(body) << 32) | std::uint32_t(shape); }

    Engine* engine_;
    PhysicsWorld world_;
    std::vector<Ref<Rigidbody>> rigidbodies_;  // active and enabled, in the order they came
    std::vector<Ref<Collider>> colliders_;
    std::unordered_map<std::uint64_t, Ref<Collider>> shapeOwners_;
};

}  // namespace engine
