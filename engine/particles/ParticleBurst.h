#pragma once
// A burst of particles in the 3D scene: on Start (or Play) `count` particles leave this object's
// position at once, each a small copy of `mesh`, flying out around `axis` (in the plane across it,
// with a little lift along it), slowed by drag and pulled by `acceleration`, shrinking and fading
// from the start to the end look. Each particle is a child object the renderer draws like any
// mesh. Once the last one is gone the burst removes its own object when `destroyWhenDone`.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/MeshData.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class MeshRenderer;

class ParticleBurst : public Component {
public:
    ParticleBurst() = default;
    // A copy takes the settings, not the particles in flight.
    ParticleBurst(const ParticleBurst& o);

    int count = 20;
    float speed = 4.0f;                 // units per second at the start
    float speedRandomness = 0.4f;       // +- share of the speed
    float lifetime = 0.6f;              // seconds
    float lifetimeRandomness = 0.3f;    // +- share of the lifetime
    float drag = 3.0f;                  // share of the speed lost per second
    Vector3 acceleration{};             // units per second squared, world axes
    Vector3 axis = Vector3::up();       // particles fly across it
    float lift = 0.3f;                  // most of a flight's direction along `axis`
    float startSize = 0.25f, endSize = 0.0f;  // uniform scale of the mesh
    float spinSpeed = 360.0f;           // degrees per second, random sign
    // Spin about a random axis each, or (false) about `axis`, so a flat mesh keeps its face on view.
    bool tumble = true;
    Quaternion meshRotation{};          // the mesh's pose before the spin
    // Each particle takes one colour of the palette (white without one) and fades to endAlpha.
    std::vector<Color> palette;
    float endAlpha = 0.0f;
    std::shared_ptr<const MeshData> mesh;
    std::string meshKey;
    bool playOnStart = true;
    bool destroyWhenDone = true;
    bool unscaledTime = false;
    uint32_t seed = 1;                  // own random stream: effects never touch the game's draw

    // Emits a new burst now; earlier particles fly on.
    void Play();
    bool isPlaying() const { return !particles_.empty(); }
    int particleCount() const { return int(particles_.size()); }
    // The particle objects in flight, in the order they were made.
    std::vector<GameObject*> particleObjects() const;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "ParticleBurst"; }

private:
    struct Particle {
        Ref<GameObject> object;
        MeshRenderer* renderer = nullptr;
        Vector3 velocity;
        Vector3 spinAxis;
        float spin = 0;
        float age = 0, lifetime = 1;
        Color colour;
    };
    float Rand(float lo, float hi);
    void Apply(Particle& p);

    std::vector<Particle> particles_;
    std::mt19937 rng_{1};
    bool seeded_ = false;
    bool played_ = false;
};

}  // namespace engine
