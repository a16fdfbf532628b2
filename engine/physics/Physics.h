#pragma once
// Scene queries against the colliders that are switched on.
#include <cstdint>
#include <limits>

#include "engine/core/Camera.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, if any
    Vector3 point{};
    Vector3 normal{};
    float distance = 0;
    Transform* transform() const;
    GameObject* gameObject() const;
};

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = PhysicsWorld::IGNORE_RAYCAST_LAYER;
    static constexpr std::uint32_t AllLayers = PhysicsWorld::ALL_LAYERS;
    static constexpr std::uint32_t DefaultRaycastLayers = PhysicsWorld::DEFAULT_RAYCAST_LAYERS;

    // The nearest collider hit within maxDistance; objects on the "Ignore Raycast" layer (2) are
    // skipped unless the mask names it. Transforms moved since the last step are taken into account.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                        std::uint32_t layerMask = DefaultRaycastLayers);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        std::uint32_t layerMask = DefaultRaycastLayers);

    // The same against the world as this frame's physics step left it: no sync of moved transforms
    // once the step has run, so a check made every frame (what lies under a hovering pointer)
    // costs the ray alone. Moves made by game code since the step show from the next frame on.
    static bool RaycastAsStepped(const Ray& ray, RaycastHit& hit,
                                 float maxDistance = std::numeric_limits<float>::infinity(),
                                 std::uint32_t layerMask = DefaultRaycastLayers);

    // The object a tap at a screen point (pixels, origin bottom-left) lands on through the main
    // camera: the collider's Rigidbody object, else the collider's own object; null for none.
    static GameObject* ObjectAtScreenPoint(Vector2 screen);

    static Vector3 gravity();
    static void SetGravity(Vector3 g);
    // Pushes moved transforms and changed settings into the world now.
    static void SyncTransforms();
};

}  // namespace engine
