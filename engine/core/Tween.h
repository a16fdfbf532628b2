#pragma once
// Tweens: a value driven from a start to a target over a duration with an easing or an authored
// curve. Several tweens may drive one value; each frame they apply in start order. A tween whose
// target object is gone ends quietly.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;

enum class Ease {
    Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart, InBack, OutBack, InOutBack, InElastic, OutElastic, OutBounce
};
// The easing used when a caller names none.
inline constexpr Ease DEFAULT_EASE = Ease::OutQuad;
float EaseValue(Ease ease, float t);

// An authored curve: keyframes with tangents, evaluated with cubic Hermite segments and clamped
// outside its first and last key.
class AnimationCurve {
public:
    struct Keyframe {
        float time = 0, value = 0, inTangent = 0, outTangent = 0;
    };
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> k) : keys(k) {}
    float Evaluate(float t) const;
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    std::vector<Keyframe> keys;
};

class Tween {
public:
    Tween& SetEase(Ease e) { ease_ = e; curve_.reset(); return *this; }
    Tween& SetEase(const AnimationCurve& c) { curve_ = c; return *this; }
    Tween& OnComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return *this; }
    Tween& SetDelay(float seconds) { delay_ = seconds; return *this; }
    // Real time instead of game time.
    Tween& SetUpdate(bool unscaled) { unscaled_ = unscaled; return *this; }
    void Kill() { killed_ = true; }
    bool IsActive() const { return !killed_ && !done_; }
    float Duration() const { return duration_; }
    float Elapsed() const { return elapsed_; }
    GameObject* Target() const { return target_; }

private:
    friend class TweenSystem;
    GameObject* target_ = nullptr;
    std::shared_ptr<Life> life_;
    std::function<void(float)> apply_;  // takes the shaped progress
    float duration_ = 0, elapsed_ = 0, delay_ = 0;
    Ease ease_ = DEFAULT_EASE;
    std::optional<AnimationCurve> curve_;
    std::function<void()> onComplete_;
    bool unscaled_ = false, killed_ = false, done_ = false;
};
using TweenPtr = std::shared_ptr<Tween>;

class TweenSystem {
public:
    TweenPtr Add(GameObject* target, float duration, std::function<void(float)> apply);
    void Tick(float dt, float unscaledDt);
    int Kill(const GameObject* target);
    bool IsTweening(const GameObject* target) const;
    size_t Count() const;
    void Clear() { tweens_.clear(); }

private:
    std::vector<TweenPtr> tweens_;
};

// Static helpers on the current engine's tween system.
namespace Tweens {
TweenPtr Move(Transform* t, Vector3 to, float duration);       // world position, from where it is now
TweenPtr MoveLocal(Transform* t, Vector3 to, float duration);
TweenPtr Scale(Transform* t, Vector3 to, float duration);      // local scale
TweenPtr ScaleX(Transform* t, float to, float duration);
TweenPtr ScaleY(Transform* t, float to, float duration);
TweenPtr RotateLocal(Transform* t, Quaternion to, float duration);
// A value from `from` to `to`; the start value is applied at once.
TweenPtr Value(GameObject* target, float from, float to, float duration, std::function<void(float)> setter);
TweenPtr Value(GameObject* target, Vector2 from, Vector2 to, float duration, std::function<void(Vector2)> setter);
TweenPtr Value(GameObject* target, Vector3 from, Vector3 to, float duration, std::function<void(Vector3)> setter);
// Discards the running tweens of this object where they stand; returns how many.
int Kill(const GameObject* target);
bool IsTweening(const GameObject* target);
}  // namespace Tweens

}  // namespace engine
