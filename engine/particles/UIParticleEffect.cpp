/*
 * Flies particles along curves from this object's rectangle to a target and tells listeners when
 * they land. Play resets the emission state and emits the burst; Update then advances the flights,
 * drops the finished ones, emits what the stream owes by now and only then calls listeners. They
 * come last because a listener may hide, replay or destroy the effect, which Update detects
 * through play_ and a reference to itself. pendingAll_ limits the final call to one per Play.
 */
#include "engine/particles/UIParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

UIParticleEffect::UIParticleEffect(const UIParticleEffect& o)
    : Component(o), target(o.target), emissionRate(o.emissionRate), duration(o.duration), burstCount(o.burstCount),
      lifetime(o.lifetime), lifetimeRandomness(o.lifetimeRandomness), spread(o.spread), startSize(o.startSize),
      endSize(o.endSize), startColor(o.startColor), endColor(o.endColor), spinSpeed(o.spinSpeed), sprite(o.sprite),
      maxParticles(o.maxParticles), playOnEnable(o.playOnEnable), unscaledTime(o.unscaledTime), seed(o.seed),
      onParticleArrived(o.onParticleArrived), onAllArrived(o.onAllArrived) {}

// A burst of 5 plus 10 per second for 1.5 s plans 5 + 15 = 20. Negative settings count as zero.
int UIParticleEffect::PlannedCount() const {
    const float rate = std::max(emissionRate, 0.0f), len = std::max(duration, 0.0f);
    // A small tolerance so that 3 per second for 1 s is 3, not 2.
    return std::max(burstCount, 0) + int(std::floor(rate * len + 1e-4f));
}

float UIParticleEffect::Rand(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

Vector2 UIParticleEffect::SourcePoint() const {
    auto* rt = GetComponent<RectTransform>();
    return rt ? rt->WorldRect().center() : Vector2{};
}

bool UIParticleEffect::TargetPoint(Vector2& out) const {
    if (!target) return false;
    out = target->WorldRect().center();
    return true;
}

void UIParticleEffect::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("UI particle effect on '" + (gameObject() ? gameObject()->name : std::string("?")) +
                     "' cannot play while inactive");
        return;
    }
    // Seeding happens only at the first Play; later ones continue the stream and so scatter
    // differently.
    if (play_ == 0) rng_.seed(seed);
    ++play_;
    emitting_ = true;
    pendingAll_ = true;
    emitTime_ = 0;
    emitted_ = 0;
    Vector2 to;
    const Vector2 from = SourcePoint();
    const bool hasTarget = TargetPoint(to);
    for (int i = 0; i < std::max(burstCount, 0); ++i) Emit(from, hasTarget ? to : from + Vector2{0, 200});
    // The whole burst counts as emitted even if maxParticles turned some away, so Update does not
    // try them again.
    emitted_ = std::max(burstCount, 0);
}

// Without clear, pendingAll_ stays set and onAllArrived still follows the last landing; with clear
// that call is dropped.
void UIParticleEffect::Stop(bool clear) {
    emitting_ = false;
    if (clear) {
        particles_.clear();
        pendingAll_ = false;
    }
}

// Leaves pendingAll_ alone, so once emission is over the next Update still runs onAllArrived,
// though the removed particles never report an arrival.
void UIParticleEffect::Clear() { particles_.clear(); }

void UIParticleEffect::OnEnable() {
    if (playOnEnable) Play();
}

void UIParticleEffect::Emit(Vector2 from, Vector2 to) {
    // A particle over the limit is lost, not postponed. The limit is at least one.
    if (int(particles_.size()) >= std::max(maxParticles, 1)) return;
    UIParticle p;
    p.start = from + Vector2{Rand(-spread, spread), Rand(-spread, spread)} * 0.5f;
    // Bend sideways from the straight line so the particles fan out before converging.
    const Vector2 mid = Vector2::Lerp(p.start, to, 0.35f);
    // With a spread of 80, starts scatter up to 40 units per axis and bends up to 160.
    p.bend = mid + Vector2{Rand(-spread, spread), Rand(-spread, spread)} * 2.0f;
    p.lifetime = std::max(0.01f, lifetime * (1.0f + Rand(-lifetimeRandomness, lifetimeRandomness)));
    p.spin = spinSpeed * (Rand(0, 1) < 0.5f ? -1.0f : 1.0f);
    p.rotation = spinSpeed != 0 ? Rand(0, 360) : 0;
    p.position = p.start;
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
}

void UIParticleEffect::Fire(std::vector<std::function<void()>>& listeners, const char* what) {
    auto copy = listeners;  // a listener may rebind the effect
    for (auto& fn : copy) {
        // One listener's exception is logged and the remaining listeners still run.
        try {
            if (fn) fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("UI particle effect ") + what + " listener failed: " + e.what());
        }
    }
}

void UIParticleEffect::Update() {
    const float dt = unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
    Vector2 to;
    const Vector2 from = SourcePoint();
    const bool hasTarget = TargetPoint(to);
    const Vector2 goal = hasTarget ? to : from + Vector2{0, 200};

    int arrived = 0;
    for (auto& p : particles_) {
        p.age += dt;
        const float t = Mathf::Clamp01(p.age / p.lifetime);
        const float s = t * t;  // speeds up towards the target, as if pulled in
        // Nested blends trace a quadratic Bezier curve. The goal is read anew each frame, so
        // flights follow a moving target; at half its lifetime a particle has s = 0.25.
        const Vector2 a = Vector2::Lerp(p.start, p.bend, s), b = Vector2::Lerp(p.bend, goal, s);
        p.position = Vector2::Lerp(a, b, s);
        p.size = Mathf::Lerp(startSize, endSize, t);
        p.color = Color::Lerp(startColor, endColor, t);
        if (!hasTarget) p.color.a *= 1.0f - t;
        p.rotation += p.spin * dt;
        if (t >= 1.0f) ++arrived;
    }
    // This test must agree with t >= 1 above, so that each removed particle is counted as arrived
    // exactly once.
    std::erase_if(particles_, [](const UIParticle& p) { return p.age >= p.lifetime; });

    // New particles start where they are born; they first move next frame.
    if (emitting_) {
        emitTime_ += dt;
        const int planned = PlannedCount();
        const float rate = std::max(emissionRate, 0.0f);
        // Particle k of the stream leaves at k / rate seconds, the first at once.
        const int due = rate > 0 ? std::min(planned, std::max(burstCount, 0) + int(std::floor(emitTime_ * rate + 1e-4f)) + 1)
                                 : planned;
        // At rate 10 with no burst, 0.25 s makes floor(2.5) + 1 = 3 particles due: those of 0, 0.1
        // and 0.2 s. A long frame catches up here.
        while (emitted_ < due) {
            Emit(from, goal);
            ++emitted_;
        }
        // Emission lasts the full duration even when everything is already out, which also holds
        // back onAllArrived.
        if (emitted_ >= planned && emitTime_ >= duration) emitting_ = false;
    }

    const uint64_t play = play_;
    // The reference is tested first after each call, before any member is read, because a listener
    // may have destroyed this component.
    Ref<Component> self(this);
    for (int i = 0; i < arrived; ++i) {
        Fire(onParticleArrived, "arrival");
        if (!self || !isActiveAndEnabled() || play_ != play) return;  // hidden or replayed by a listener
    }
    if (pendingAll_ && !emitting_ && particles_.empty()) {
        pendingAll_ = false;
        Fire(onAllArrived, "all-arrived");
    }
}

}  // namespace engine
