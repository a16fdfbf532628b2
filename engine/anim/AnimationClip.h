#pragma once
// A named, keyframed animation: curves for properties of the animated object or of its children
// (by path, "" for the object itself), and events at given times.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Tween.h"

namespace engine {

class GameObject;

enum class AnimProperty {
    LocalPositionX, LocalPositionY, LocalPositionZ,
    LocalScaleX, LocalScaleY, LocalScaleZ,
    LocalEulerX, LocalEulerY, LocalEulerZ,   // degrees
    AnchoredPositionX, AnchoredPositionY,    // RectTransform
    SizeDeltaX, SizeDeltaY,                  // RectTransform
    Opacity,                                 // CanvasGroup alpha, else the alpha of the Graphics
    ColorR, ColorG, ColorB,                  // the Graphics' tint
};

enum class WrapMode { Once, Loop, PingPong, ClampForever };

struct AnimationBinding {
    std::string path;  // child path from the animated object ("" = itself)
    AnimProperty property;
    AnimationCurve curve;
};

struct AnimationEvent {
    float time = 0;
    // Called with the animated object when playback passes `time`.
    std::function<void(GameObject& root)> action;
};

class AnimationClip {
public:
    using Key2 = std::pair<float, Vector2>;
    using Key3 = std::pair<float, Vector3>;

    std::string name;
    float length = 1.0f;  // seconds
    WrapMode wrapMode = WrapMode::Once;
    std::vector<AnimationBinding> curves;
    std::vector<AnimationEvent> events;

    static std::shared_ptr<AnimationClip> Create(std::string name, float length, WrapMode wrap = WrapMode::Once);

    AnimationClip& SetCurve(const std::string& path, AnimProperty property, AnimationCurve curve);
    // Straight-line keys per axis (times in seconds).
    AnimationClip& LocalScale(const std::string& path, std::initializer_list<Key3> keys);
    AnimationClip& LocalPosition(const std::string& path, std::initializer_list<Key3> keys);
    AnimationClip& AnchoredPosition(const std::string& path, std::initializer_list<Key2> keys);
    AnimationClip& RotationZ(const std::string& path, std::initializer_list<std::pair<float, float>> keys);
    AnimationClip& Opacity(const std::string& path, std::initializer_list<std::pair<float, float>> keys);
    AnimationClip& AddEvent(float time, std::function<void(GameObject& root)> action);

    // Clip time for a playback time under the wrap mode.
    float WrapTime(float t) const;
    // Applies every curve at clip time t to `root` and its children. Missing children or
    // components are skipped.
    void Sample(GameObject& root, float t) const;
    // Runs the events passed when playback moves from time `from` (exclusive) to `to`
    // (inclusive), in time order; a looping playback (`laps`) runs them once per lap. False when
    // an event destroyed or deactivated `root`, so the caller stops touching it.
    bool FireEvents(GameObject& root, float from, float to, bool laps) const;
    bool Loops() const { return wrapMode == WrapMode::Loop || wrapMode == WrapMode::PingPong; }
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

// Reads and writes one animated property; false when the target lacks the component.
bool ReadAnimProperty(GameObject& target, AnimProperty p, float& value);
void WriteAnimProperty(GameObject& target, AnimProperty p, float value);

}  // namespace engine
