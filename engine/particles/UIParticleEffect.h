#pragma once
// A UI particle effect: particles leave this object's rectangle and fly to the `target`
// rectangle (or drift up and fade without one). Each Play emits burstCount particles at once and
// emissionRate per second for `duration` seconds. onParticleArrived runs once per particle at the
// end of its flight, onAllArrived once per Play when emission is over and none is in flight
// (also when the Play emitted nothing, so a sequence waiting on it goes on). Positions are canvas
// units, for the renderer to draw with `sprite`.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace engine {

struct UIParticle {
    Vector2 position;
    float size = 0;
    float rotation = 0;  // degrees
    Color color;
    float age = 0, lifetime = 1;
    // Flight path: a curve from start through a bend towards the target.
    Vector2 start, bend;
    float spin = 0;
};

class UIParticleEffect : public Component {
public:
    UIParticleEffect() = default;
    // A copy takes the settings and listeners, not the particles in flight.
    UIParticleEffect(const UIParticleEffect& o);

    Ref<RectTransform> target;
    float emissionRate = 10.0f;   // particles per second while emitting
    float duration = 1.0f;        // seconds of emission per Play
    int burstCount = 0;           // emitted at once on Play
    float lifetime = 0.8f;        // seconds of flight
    float lifetimeRandomness = 0.25f;  // +- share of the lifetime
    float spread = 80.0f;         // canvas units: scatter of the start points and of the bends
    float startSize = 64.0f, endSize = 40.0f;
    Color startColor = Color::white();
    Color endColor = Color::white();
    float spinSpeed = 0.0f;       // degrees per second, random sign
    std::string sprite;
    int maxParticles = 200;
    bool playOnEnable = false;
    bool unscaledTime = false;
    uint32_t seed = 1;            // own random stream: effects never touch the game's random numbers

    std::vector<std::function<void()>> onParticleArrived;
    std::vector<std::function<void()>> onAllArrived;

    void Play();
    // Stops emitting; particles in flight go on and arrive unless `clear`.
    void Stop(bool clear = false);
    void Clear();
    bool isPlaying() const { return emitting_ || !particles_.empty() || pendingAll_; }
    bool isEmitting() const { return emitting_; }
    const std::vector<UIParticle>& particles() const { return particles_; }
    int particleCount() const { return int(particles_.size()); }
    // Particles the current Play will emit in all.
    int PlannedCount() const;

    void OnEnable() override;
    void OnDisable() override { Stop(true); }
    void Update() override;
    std::string TypeName() const override { return "UIParticleEffect"; }

private:
    void Emit(Vector2 from, Vector2 to);
    Vector2 SourcePoint() const;
    bool TargetPoint(Vector2& out) const;
    float Rand(float lo, float hi);
    void Fire(std::vector<std::function<void()>>& listeners, const char* what);

    std::vector<UIParticle> particles_;
    bool emitting_ = false;
    bool pendingAll_ = false;  // onAllArrived still owed for the current Play
    float emitTime_ = 0;
    int emitted_ = 0;
    uint64_t play_ = 0;
    std::mt19937 rng_{1};
};

}  // namespace engine
