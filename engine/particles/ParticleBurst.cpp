/*
 * Throws out a burst of small mesh objects and flies them frame by frame. Play creates the
 * particles as children of this object and records them; Update ages, moves and restyles each one,
 * destroys those whose time is up and may at last destroy the owner. Both go through Apply, which
 * derives size, spin and tint from age alone, so a particle has its right look from the moment it
 * is made.
 */
#include "engine/particles/ParticleBurst.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/MeshRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

// The generator and the seeded_ and played_ flags keep their defaults, so a copy seeds itself from
// its own position at its first Play. A new setting must be added to this list or copies lose it.
ParticleBurst::ParticleBurst(const ParticleBurst& o)
    : Component(o), count(o.count), speed(o.speed), speedRandomness(o.speedRandomness), lifetime(o.lifetime),
      lifetimeRandomness(o.lifetimeRandomness), drag(o.drag), acceleration(o.acceleration), axis(o.axis), lift(o.lift),
      startSize(o.startSize), endSize(o.endSize), spinSpeed(o.spinSpeed), tumble(o.tumble),
      meshRotation(o.meshRotation), palette(o.palette), endAlpha(o.endAlpha),
      mesh(o.mesh), meshKey(o.meshKey), playOnStart(o.playOnStart), destroyWhenDone(o.destroyWhenDone),
      unscaledTime(o.unscaledTime), seed(o.seed) {}

float ParticleBurst::Rand(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

std::vector<GameObject*> ParticleBurst::particleObjects() const {
    std::vector<GameObject*> out;
    for (const auto& p : particles_)
        if (p.object) out.push_back(p.object.raw());
    return out;
}

void ParticleBurst::Start() {
    if (playOnStart) Play();
}

void ParticleBurst::Play() {
    if (!seeded_) {
        // Copies of one template burst differently where they stand, and the same on every run.
        const Vector3 at = transform()->position();
        // Coordinates count in thousandths of a unit (1.25 becomes 1250), so smaller shifts may
        // leave the stream unchanged.
        uint32_t mix = seed;
        for (float f : {at.x, at.y, at.z}) mix = mix * 16777619u ^ uint32_t(int32_t(std::lround(f * 1000.0f)));
        rng_.seed(mix);
        seeded_ = true;
    }
    played_ = true;
    // Two directions across the axis span the plane the particles fan out in.
    const Vector3 a = axis.Normalized().Magnitude() > 0 ? axis.Normalized() : Vector3::up();
    // The helper must not run nearly parallel to the axis, or the cross product would shrink
    // towards zero and give no usable direction.
    const Vector3 helper = std::fabs(a.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 0, 1};
    const Vector3 u = Vector3::Cross(a, helper).Normalized(), v = Vector3::Cross(a, u);
    const int n = std::max(count, 0);
    for (int i = 0; i < n; ++i) {
        Particle p;
        // Evenly round the circle with some jitter, so no burst comes out lopsided.
        const float angle = (float(i) + Rand(-0.4f, 0.4f)) / float(n) * 2.0f * float(M_PI);
        const Vector3 dir = (u * std::cos(angle) + v * std::sin(angle) + a * Rand(0, std::max(lift, 0.0f))).Normalized();
        p.velocity = dir * (speed * (1.0f + Rand(-speedRandomness, speedRandomness)));
        p.spinAxis = Vector3{Rand(-1, 1), Rand(-1, 1), Rand(-1, 1)}.Normalized();
        if (p.spinAxis.Magnitude() == 0) p.spinAxis = a;
        p.spin = spinSpeed * (Rand(0, 1) < 0.5f ? -1.0f : 1.0f);
        // The floor keeps the division by lifetime in Apply away from zero. With 0.6 s and 0.3
        // randomness, flights last about 0.42 to 0.78 s.
        p.lifetime = std::max(0.01f, lifetime * (1.0f + Rand(-lifetimeRandomness, lifetimeRandomness)));
        // The modulo guards the index should rounding make the draw equal the palette size.
        p.colour = palette.empty() ? Color::white() : palette[size_t(Rand(0, float(palette.size()))) % palette.size()];
        GameObject* go = GameObject::Create("Particle", transform());
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->meshKey = meshKey;
        r->castShadows = false;
        p.object = Ref<GameObject>(go);
        p.renderer = r;
        Apply(p);
        particles_.push_back(std::move(p));
    }
}

void ParticleBurst::Apply(Particle& p) {
    if (!p.object) return;
    const float t = Mathf::Clamp01(p.age / p.lifetime);
    Transform* tr = p.object->transform();
    const float s = Mathf::Lerp(startSize, endSize, t);
    tr->localScale = {s, s, s};
    tr->localRotation = Quaternion::AngleAxis(p.spin * p.age, tumble ? p.spinAxis : axis) * meshRotation;
    // Full colour for the first half of the flight, then the fade.
    const float fade = Mathf::Clamp01((t - 0.5f) * 2.0f);
    // At three quarters of the flight fade is 0.5, so an endAlpha of 0 leaves half the colour's
    // alpha.
    p.renderer->tint = {p.colour.r, p.colour.g, p.colour.b, p.colour.a * Mathf::Lerp(1.0f, endAlpha, fade)};
}

void ParticleBurst::Update() {
    const float dt = unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
    // Drag 3 over a 0.1 s frame keeps 0.7 of the velocity; the clamp stops a very long frame from
    // reversing the flight.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (auto& p : particles_) {
        if (!p.object) continue;
        p.age += dt;
        Transform* tr = p.object->transform();
        tr->localPosition = tr->localPosition + p.velocity * dt;
        p.velocity = p.velocity * keep + acceleration * dt;
        Apply(p);
        if (p.age >= p.lifetime) {
            Destroy(p.object.raw());
            // The empty reference marks the entry for the erase after the loop, since erasing here
            // would invalidate the iteration.
            p.object = {};
        }
    }
    std::erase_if(particles_, [](const Particle& p) { return !p.object; });
    // Without played_, a burst waiting for a manual Play would remove its object on its first
    // update.
    if (played_ && particles_.empty() && destroyWhenDone) Destroy(gameObject());
}

void ParticleBurst::OnDestroy() { particles_.clear(); }

}  // namespace engine
