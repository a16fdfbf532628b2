#pragma once
// Rigid-body world on Bullet. Bodies are named by BodyId handles; every Bullet type stays in the
// .cpp so the rest of the engine and the game never include Bullet.
//
// A body owns a list of shapes, each with its own on/off switch. A body whose shapes are all off
// still moves (gravity, velocity) but touches nothing and is never hit by a ray.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// 0 names no body.
using BodyId = std::uint32_t;

enum class ShapeType { Box, Sphere, Capsule, Cylinder, Cone, ConvexHull, Plane, Compound };

// A collision shape in the body's frame, before the body's scale is applied.
struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    Vector3 halfExtents{0.5f, 0.5f, 0.5f};  // Box
    float radius = 0.5f;                    // Sphere, Capsule, Cylinder, Cone
    float height = 1.0f;                    // Capsule (caps included), Cylinder, Cone
    int axis = 1;                           // Capsule, Cylinder, Cone: 0 x, 1 y, 2 z
    std::vector<Vector3> points;            // ConvexHull
    Vector3 normal{0, 1, 0};                // Plane: points p with dot(normal, p) = offset
    float offset = 0;
    std::vector<ShapeDesc> children;        // Compound: switched on and off as one shape
    Vector3 center{};                       // where the shape sits in the body
    Quaternion rotation{};

    bool operator==(const ShapeDesc&) const = default;

    static ShapeDesc Box(Vector3 halfExtents, Vector3 center = {});
    static ShapeDesc Sphere(float radius, Vector3 center = {});
    static ShapeDesc Capsule(float radius, float height, int axis = 1, Vector3 center = {});
    static ShapeDesc Cylinder(float radius, float height, int axis = 1, Vector3 center = {});
    static ShapeDesc Cone(float radius, float height, int axis = 1, Vector3 center = {});
    static ShapeDesc ConvexHull(std::vector<Vector3> points, Vector3 center = {});
    static ShapeDesc Plane(Vector3 normal, float offset);  // static bodies only
    static ShapeDesc Compound(std::vector<ShapeDesc> children, Vector3 center = {});
};

enum class BodyType { Static, Dynamic };

struct BodyDesc {
    BodyType type = BodyType::Dynamic;
    float mass = 1.0f;        // dynamic bodies only
    bool kinematic = false;   // dynamic bodies only: moved by its transform, not by physics
    bool useGravity = true;
    Vector3 position{};
    Quaternion rotation{};
    Vector3 scale{1, 1, 1};
    float friction = 0.6f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    int layer = 0;  // 0..31, filtered by the ray-cast layer mask
};

struct RayHit {
    BodyId body = 0;
    int shape = -1;  // shape id within the body
    Vector3 point{};
    Vector3 normal{};
    float distance = 0;
};

class PhysicsWorld {
public:
    static constexpr float DEFAULT_FIXED_STEP = 1.0f / 120.0f;
    // Bounds the work of one long frame (a stall or a breakpoint) to this many steps; the rest of
    // that frame's time is dropped rather than caught up.
    static constexpr int DEFAULT_MAX_SUBSTEPS = 8;
    static constexpr int IGNORE_RAYCAST_LAYER = 2;
    static constexpr std::uint32_t ALL_LAYERS = 0xFFFFFFFFu;
    static constexpr std::uint32_t DEFAULT_RAYCAST_LAYERS = ~(1u << IGNORE_RAYCAST_LAYER);
    static constexpr float MIN_MASS = 1e-7f;
    // Seconds a body must lie still before it sleeps. It may sleep beside a moving neighbour, and a
    // sleeper holds still until something touching it moves (engine/physics/PartialSleep.h).
    static constexpr float SLEEP_DELAY = 1.0f;

    explicit PhysicsWorld(float fixedStep = DEFAULT_FIXED_STEP, int maxSubSteps = DEFAULT_MAX_SUBSTEPS);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetGravity(Vector3 g);
    Vector3 Gravity() const;
    float FixedStep() const;
    // A longer step is cheaper; fast thin bodies then lean more on their swept-sphere safety net.
    // Ignored unless positive and finite.
    void SetFixedStep(float step);

    // Advances by dt seconds in fixed steps; time short of a step is carried to the next call.
    // Returns the number of steps taken.
    int Simulate(float dt);

    // Bodies. Calls with an unknown id do nothing and getters return a neutral value.
    BodyId CreateBody(const BodyDesc& desc);
    void DestroyBody(BodyId id);
    bool HasBody(BodyId id) const;
    std::size_t BodyCount() const;
    // A body out of the world keeps its state but neither moves nor touches anything.
    void SetInWorld(BodyId id, bool in);
    bool IsInWorld(BodyId id) const;

    // Shapes. AddShape returns the shape's id within the body, or -1 when the shape is unusable
    // (bad sizes, a hull without volume, a plane on a dynamic body).
    int AddShape(BodyId id, const ShapeDesc& shape, bool enabled = true);
    void RemoveShape(BodyId id, int shape);
    void SetShapeEnabled(BodyId id, int shape, bool on);
    bool IsShapeEnabled(BodyId id, int shape) const;
    int ShapeCount(BodyId id) const;

    // Pose. SetTransform places the body at once (a teleport, no sweep); MoveKinematic brings a
    // kinematic body to the pose over the next Simulate, pushing what stands in its way.
    void SetTransform(BodyId id, Vector3 position, Quaternion rotation);
    void MoveKinematic(BodyId id, Vector3 position, Quaternion rotation);
    Vector3 Position(BodyId id) const;
    Quaternion Rotation(BodyId id) const;
    void SetScale(BodyId id, Vector3 scale);
    Vector3 Scale(BodyId id) const;

    // Mass properties and flags.
    void SetMass(BodyId id, float mass);
    float Mass(BodyId id) const;
    void SetKinematic(BodyId id, bool kinematic);
    bool IsKinematic(BodyId id) const;
    bool IsDynamic(BodyId id) const;  // dynamic and not kinematic
    void SetUseGravity(BodyId id, bool on);
    bool UsesGravity(BodyId id) const;
    void SetMaterial(BodyId id, float friction, float restitution);
    void SetDamping(BodyId id, float linear, float angular);
    void SetLayer(BodyId id, int layer);
    int Layer(BodyId id) const;

    // Motion. Only moving dynamic bodies respond; each call wakes the body.
    Vector3 LinearVelocity(BodyId id) const;
    void SetLinearVelocity(BodyId id, Vector3 v);
    Vector3 AngularVelocity(BodyId id) const;  // radians per second
    void SetAngularVelocity(BodyId id, Vector3 w);
    void AddImpulse(BodyId id, Vector3 impulse);          // velocity change = impulse / mass
    void AddVelocityChange(BodyId id, Vector3 deltaV);    // the same change whatever the mass
    void AddForce(BodyId id, Vector3 force);              // acts during the next step only

    bool IsSleeping(BodyId id) const;
    void WakeUp(BodyId id);
    void Sleep(BodyId id);

    // Nearest hit of the ray against shapes that are on, within maxDistance, on a layer of the mask.
    // A ray that starts inside a shape does not hit that shape.
    std::optional<RayHit> Raycast(Vector3 origin, Vector3 direction,
                                  float maxDistance = std::numeric_limits<float>::infinity(),
                                  std::uint32_t layerMask = DEFAULT_RAYCAST_LAYERS) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
