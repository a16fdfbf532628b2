/*
 * Advances timed animations once per Tick. Each tween turns elapsed time into a fraction from 0 to
 * 1, shapes it with a curve or an ease, and hands the result to an apply function; the Tweens
 * helpers build those functions for transforms and plain values. Killed, finished and orphaned
 * tweens are only flagged during a pass and removed at its end, so callbacks may add or kill
 * tweens while it runs.
 */
#include "engine/core/Tween.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Maps 0 to 0 and 1 to 1. The Back and Elastic shapes leave that range on the way, so whatever
// takes the result must accept values below 0 or above 1.
float EaseValue(Ease e, float t) {
    const float PI = Mathf::PI;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * PI / 2);
        case Ease::OutSine: return std::sin(t * PI / 2);
        case Ease::InOutSine: return -(std::cos(PI * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        // Two mirrored halves meeting at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875. The
        // cubic and quartic versions work the same way.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
        case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        // Dips below zero before rising: t = 0.5 gives about -0.088.
        case Ease::InBack: { const float c1 = 1.70158f, c3 = c1 + 1; return c3 * t * t * t - c1 * t * t; }
        case Ease::OutBack: { const float c1 = 1.70158f, c3 = c1 + 1; return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f); }
        case Ease::InOutBack: {
            const float c2 = 1.70158f * 1.525f;
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        }
        case Ease::InElastic: {
            // The formula alone gives about -0.0005 at t = 0, so the ends are returned exactly.
            if (t <= 0 || t >= 1) return t;
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * (2 * PI / 3));
        }
        case Ease::OutElastic: {
            // Here the formula would end at about 1.0005 and leave the target slightly missed.
            if (t <= 0 || t >= 1) return t;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * PI / 3)) + 1;
        }
        case Ease::OutBounce: {
            // Four parabolas of equal width factor: the first rises to 1 at t = 1 / 2.75, and the
            // later ones dip to 0.75, 0.9375 and 0.984375 before touching 1 again.
            const float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1 / d1) return n1 * t * t;
            if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
            if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
    }
    return t;
}

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    // Outside the keys the curve holds its end values. The search below needs the keys sorted by
    // time.
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const auto& a = keys[i];
        const auto& b = keys[i + 1];
        if (t >= a.time && t <= b.time) {
            float dt = b.time - a.time;
            if (dt <= 0) return b.value;
            float s = (t - a.time) / dt;
            float s2 = s * s, s3 = s2 * s;
            // Cubic Hermite weights. Tangents are slopes per unit of time, hence the factor dt
            // below. With flat tangents from 0 to 1, s = 0.25 gives 0.15625.
            float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
            return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
        }
    }
    return keys.back().value;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Tangents equal to the slope make the cubic a straight line: from (0, 0) to (2, 10) the slope
    // is 5. Equal times fall back to 0 to avoid dividing by zero.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve{{t0, v0, slope, slope}, {t1, v1, slope, slope}};
}
AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    // Zero tangents make the curve leave and arrive flat.
    return AnimationCurve{{t0, v0, 0, 0}, {t1, v1, 0, 0}};
}

TweenPtr TweenSystem::Add(GameObject* target, float duration, std::function<void(float)> apply) {
    auto tw = std::make_shared<Tween>();
    tw->target_ = target;
    // Without a target there is no life to watch, and the tween runs until it completes or is
    // killed.
    if (target) tw->life_ = target->life();
    tw->duration_ = duration;
    tw->apply_ = std::move(apply);
    tweens_.push_back(tw);
    return tw;
}

void TweenSystem::Tick(float dt, float unscaledDt) {
    // Tweens added by callbacks lie beyond n and first advance in the next Tick. The pointer is
    // copied because adding can reallocate the vector.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        TweenPtr tw = tweens_[i];
        if (tw->killed_ || tw->done_) continue;
        // Must come before apply: the helpers capture raw Transform pointers, which dangle once
        // the object is destroyed.
        if (tw->life_ && !tw->life_->alive) {
            tw->killed_ = true;
            continue;
        }
        float step = tw->unscaled_ ? unscaledDt : dt;
        if (tw->delay_ > 0) {
            tw->delay_ -= step;
            if (tw->delay_ > 0) continue;
            // The time left over after the delay counts toward the animation: a delay of 0.1 with
            // a step of 0.25 leaves a step of 0.15.
            step = -tw->delay_;
            tw->delay_ = 0;
        }
        tw->elapsed_ += step;
        // Capped so that a long frame lands on 1 and not past it; a zero duration jumps straight
        // there.
        float t = tw->duration_ <= 0 ? 1.0f : std::min(tw->elapsed_, tw->duration_) / tw->duration_;
        float shaped = tw->curve_ ? tw->curve_->Evaluate(t) : EaseValue(tw->ease_, t);
        if (tw->apply_) tw->apply_(shaped);
        if (tw->elapsed_ + 1e-6f >= tw->duration_) {
            tw->done_ = true;
            if (tw->onComplete_) {
                // Moved to a local so that whatever the callback captured is released once it has
                // run.
                auto fn = std::move(tw->onComplete_);
                fn();
            }
        }
    }
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t->killed_ || t->done_; }), tweens_.end());
}

// Values stay where the last Tick left them and onComplete is not run by this call. A null target
// matches the tweens that were added without one.
int TweenSystem::Kill(const GameObject* target) {
    int n = 0;
    for (auto& tw : tweens_) {
        if (tw->target_ == target && tw->IsActive()) {
            tw->killed_ = true;
            ++n;
        }
    }
    return n;
}

bool TweenSystem::IsTweening(const GameObject* target) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](auto& t) { return t->target_ == target && t->IsActive(); });
}

size_t TweenSystem::Count() const {
    return size_t(std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t->IsActive(); }));
}

namespace Tweens {
namespace {
TweenSystem& Sys() { return Engine::Get().tweens(); }
}  // namespace

TweenPtr Move(Transform* t, Vector3 to, float duration) {
    // The start is read at this call, so a delayed tween still sets out from here even if the
    // object moves in the meantime.
    Vector3 from = t->position();
    // SetPosition converts through the parent on each step, so the path stays in world space while
    // the parent moves.
    return Sys().Add(t->gameObject(), duration, [t, from, to](float s) { t->SetPosition(Vector3::Lerp(from, to, s)); });
}
TweenPtr MoveLocal(Transform* t, Vector3 to, float duration) {
    Vector3 from = t->localPosition;
    return Sys().Add(t->gameObject(), duration, [t, from, to](float s) { t->localPosition = Vector3::Lerp(from, to, s); });
}
TweenPtr Scale(Transform* t, Vector3 to, float duration) {
    Vector3 from = t->localScale;
    return Sys().Add(t->gameObject(), duration, [t, from, to](float s) { t->localScale = Vector3::Lerp(from, to, s); });
}
TweenPtr ScaleX(Transform* t, float to, float duration) {
    float from = t->localScale.x;
    // Unclamped, so an overshooting ease shows. Only x is written, which lets a ScaleY tween run
    // on the same transform.
    return Sys().Add(t->gameObject(), duration, [t, from, to](float s) { t->localScale.x = Mathf::LerpUnclamped(from, to, s); });
}
TweenPtr ScaleY(Transform* t, float to, float duration) {
    float from = t->localScale.y;
    return Sys().Add(t->gameObject(), duration, [t, from, to](float s) { t->localScale.y = Mathf::LerpUnclamped(from, to, s); });
}
TweenPtr RotateLocal(Transform* t, Quaternion to, float duration) {
    Quaternion from = t->localRotation;
    return Sys().Add(t->gameObject(), duration, [t, from, to](float s) { t->localRotation = Quaternion::Slerp(from, to, s); });
}
TweenPtr Value(GameObject* target, float from, float to, float duration, std::function<void(float)> setter) {
    // Applied at once so that the starting value shows before the first Tick and during a delay.
    // The target serves only for lifetime and Kill; the setter decides what changes.
    setter(from);
    return Sys().Add(target, duration, [from, to, setter](float s) { setter(Mathf::LerpUnclamped(from, to, s)); });
}
TweenPtr Value(GameObject* target, Vector2 from, Vector2 to, float duration, std::function<void(Vector2)> setter) {
    setter(from);
    return Sys().Add(target, duration, [from, to, setter](float s) { setter(Vector2::Lerp(from, to, s)); });
}
TweenPtr Value(GameObject* target, Vector3 from, Vector3 to, float duration, std::function<void(Vector3)> setter) {
    setter(from);
    return Sys().Add(target, duration, [from, to, setter](float s) { setter(Vector3::Lerp(from, to, s)); });
}
int Kill(const GameObject* target) { return Sys().Kill(target); }
bool IsTweening(const GameObject* target) { return Sys().IsTweening(target); }
}  // namespace Tweens

}  // namespace engine
