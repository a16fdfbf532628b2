#pragma once
// A body moved by the physics step. Colliders on its object and below it make up its shape; with
// none switched on it still moves but touches nothing.
//
// The settings are plain fields; they reach the simulation at the next physics step or at the next
// call of one of the methods below, whichever comes first.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

enum class ForceMode {
    Force,           // newtons, over the next step
    Acceleration,    // over the next step, whatever the mass
    Impulse,         // at once: velocity change = impulse / mass
    VelocityChange,  // at once, whatever the mass
};

class Rigidbody : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    // Moved by its transform (or MovePosition), not by physics; pushes dynamic bodies it meets.
    bool isKinematic = false;

    Rigidbody() = default;
    // A copy gets a body of its own, starting at rest.
    Rigidbody(const Rigidbody& o);

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(Vector3 w);
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

    // Kinematic bodies travel to the target during the next step, pushing what is in the way;
    // others are placed there.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    Vector3 position() const;
    Quaternion rotation() const;

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Rigidbody"; }

private:
    friend class PhysicsSystem;
    BodyId body_ = 0;
    // What the world was last told, to send only changes.
    float appliedMass_ = 0, appliedDrag_ = -1, appliedAngularDrag_ = -1;
    bool appliedKinematic_ = false, appliedGravity_ = true;
    int appliedLayer_ = 0;
    Vector3 appliedScale_{1, 1, 1};
    // The transform's world pose as last written or read; a difference means game code moved it.
    bool poseKnown_ = false;
    Vector3 lastPosition_{};
    Quaternion lastRotation_{};
    // MovePosition / MoveRotation waiting for the next step.
    bool movePending_ = false, movedThisStep_ = false;
    Vector3 movePosition_{};
    Quaternion moveRotation_{};
    bool movePositionSet_ = false, moveRotationSet_ = false;
    // Velocity given before the body exists.
    Vector3 pendingVelocity_{}, pendingAngularVelocity_{};
    // Prepare's answer in the sync that last asked: its colliders ask again in the same sync.
    unsigned preparedInSync_ = 0;
    bool prepared_ = false;
};

}  // namespace engine
