/*
 * Builds clips, poses objects from them and runs their events. A clip is a list of curves, each
 * bound to a child path and a property; Sample evaluates them at one clip time and writes the
 * results through WriteAnimProperty. Events are handled apart, by FireEvents, over a span of
 * playback time. The two take different times: Sample expects time already wrapped into the clip,
 * while FireEvents needs the unwrapped span to see laps.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

namespace engine {

namespace {
// Keys joined by straight lines: each key's tangents are the slopes of its two segments.
AnimationCurve LinearCurve(const std::vector<std::pair<float, float>>& keys) {
    AnimationCurve c;
    for (size_t i = 0; i < keys.size(); ++i) {
        AnimationCurve::Keyframe k{keys[i].first, keys[i].second, 0, 0};
        auto slope = [&](size_t a, size_t b) {
            float dt = keys[b].first - keys[a].first;
            // Keys (0, 1) and (0.5, 2) give a slope of 2. Two keys at the same time, or out of
            // order, give 0 instead of a division by zero or a negative step.
            return dt > 0 ? (keys[b].second - keys[a].second) / dt : 0.0f;
        };
        // The first key has no segment before it and the last none after, so those tangents stay
        // 0.
        if (i > 0) k.inTangent = slope(i - 1, i);
        if (i + 1 < keys.size()) k.outTangent = slope(i, i + 1);
        c.keys.push_back(k);
    }
    return c;
}

// Takes one component out of vector keys, since a curve holds single floats.
template <class Key, class Get>
AnimationCurve Axis(std::initializer_list<Key> keys, Get get) {
    std::vector<std::pair<float, float>> k;
    for (auto& key : keys) k.emplace_back(key.first, get(key.second));
    return LinearCurve(k);
}

// The result can be null when the path leads to no child, so callers check it.
Transform* Resolve(GameObject& root, const std::string& path) {
    return path.empty() ? root.transform() : root.transform()->Find(path);
}
}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::Create(std::string name, float length, WrapMode wrap) {
    // The clip is still mutable here, so curves and events can be chained on before it is shared
    // as a const AnimationClipPtr.
    auto c = std::make_shared<AnimationClip>();
    c->name = std::move(name);
    c->length = length;
    c->wrapMode = wrap;
    return c;
}

AnimationClip& AnimationClip::SetCurve(const std::string& path, AnimProperty property, AnimationCurve curve) {
    // One curve per path and property: setting it again replaces the old curve in its place, so
    // two curves do not compete for the same value.
    for (auto& b : curves)
        if (b.path == path && b.property == property) {
            b.curve = std::move(curve);
            return *this;
        }
    curves.push_back({path, property, std::move(curve)});
    return *this;
}

AnimationClip& AnimationClip::LocalScale(const std::string& path, std::initializer_list<Key3> keys) {
    // Each axis becomes a curve of its own, so a later SetCurve can replace one and leave the
    // others.
    SetCurve(path, AnimProperty::LocalScaleX, Axis(keys, [](Vector3 v) { return v.x; }));
    SetCurve(path, AnimProperty::LocalScaleY, Axis(keys, [](Vector3 v) { return v.y; }));
    return SetCurve(path, AnimProperty::LocalScaleZ, Axis(keys, [](Vector3 v) { return v.z; }));
}

AnimationClip& AnimationClip::LocalPosition(const std::string& path, std::initializer_list<Key3> keys) {
    SetCurve(path, AnimProperty::LocalPositionX, Axis(keys, [](Vector3 v) { return v.x; }));
    SetCurve(path, AnimProperty::LocalPositionY, Axis(keys, [](Vector3 v) { return v.y; }));
    return SetCurve(path, AnimProperty::LocalPositionZ, Axis(keys, [](Vector3 v) { return v.z; }));
}

AnimationClip& AnimationClip::AnchoredPosition(const std::string& path, std::initializer_list<Key2> keys) {
    SetCurve(path, AnimProperty::AnchoredPositionX, Axis(keys, [](Vector2 v) { return v.x; }));
    return SetCurve(path, AnimProperty::AnchoredPositionY, Axis(keys, [](Vector2 v) { return v.y; }));
}

AnimationClip& AnimationClip::RotationZ(const std::string& path, std::initializer_list<std::pair<float, float>> keys) {
    return SetCurve(path, AnimProperty::LocalEulerZ, LinearCurve(std::vector<std::pair<float, float>>(keys)));
}

AnimationClip& AnimationClip::Opacity(const std::string& path, std::initializer_list<std::pair<float, float>> keys) {
    return SetCurve(path, AnimProperty::Opacity, LinearCurve(std::vector<std::pair<float, float>>(keys)));
}

AnimationClip& AnimationClip::AddEvent(float time, std::function<void(GameObject& root)> action) {
    events.push_back({time, std::move(action)});
    return *this;
}

float AnimationClip::WrapTime(float t) const {
    // A clip without length has a single pose, and fmod by zero would give NaN.
    if (length <= 0) return 0;
    switch (wrapMode) {
        case WrapMode::Loop: {
            float w = std::fmod(t, length);
            // fmod keeps the sign of t. With a length of 2, t = 5 gives 1, and t = -0.5 gives
            // -0.5, which moves up to 1.5.
            return w < 0 ? w + length : w;
        }
        case WrapMode::PingPong: {
            float w = std::fmod(std::fabs(t), 2 * length);
            // The second half of the there-and-back runs backwards: with a length of 2, t = 3 lies
            // past the end and becomes 4 - 3 = 1.
            return w > length ? 2 * length - w : w;
        }
        case WrapMode::Once:
        case WrapMode::ClampForever: break;
    }
    // Both modes hold the last pose here; what sets them apart is that Animation::Update stops a
    // Once clip at its end.
    return Mathf::Clamp(t, 0.0f, length);
}

void AnimationClip::Sample(GameObject& root, float t) const {
    for (const auto& b : curves) {
        // The path is looked up on every call, so children may be added, removed or renamed
        // between frames without leaving a stale pointer.
        Transform* target = Resolve(root, b.path);
        if (!target) continue;
        WriteAnimProperty(*target->gameObject(), b.property, b.curve.Evaluate(t));
    }
}

// On false, `value` is left as the caller set it.
bool ReadAnimProperty(GameObject& go, AnimProperty p, float& value) {
    Transform* t = go.transform();
    switch (p) {
        case AnimProperty::LocalPositionX: value = t->localPosition.x; return true;
        case AnimProperty::LocalPositionY: value = t->localPosition.y; return true;
        case AnimProperty::LocalPositionZ: value = t->localPosition.z; return true;
        case AnimProperty::LocalScaleX: value = t->localScale.x; return true;
        case AnimProperty::LocalScaleY: value = t->localScale.y; return true;
        case AnimProperty::LocalScaleZ: value = t->localScale.z; return true;
        case AnimProperty::LocalEulerX: value = t->localEulerAngles().x; return true;
        case AnimProperty::LocalEulerY: value = t->localEulerAngles().y; return true;
        case AnimProperty::LocalEulerZ: value = t->localEulerAngles().z; return true;
        case AnimProperty::AnchoredPositionX:
        case AnimProperty::AnchoredPositionY:
        case AnimProperty::SizeDeltaX:
        case AnimProperty::SizeDeltaY: {
            auto* rt = go.GetComponent<RectTransform>();
            if (!rt) return false;
            value = p == AnimProperty::AnchoredPositionX ? rt->anchoredPosition.x
                  : p == AnimProperty::AnchoredPositionY ? rt->anchoredPosition.y
                  : p == AnimProperty::SizeDeltaX        ? rt->sizeDelta.x
                                                         : rt->sizeDelta.y;
            return true;
        }
        case AnimProperty::Opacity:
            // A CanvasGroup takes precedence over the object's own Graphic, in the same order as
            // WriteAnimProperty. Without one, the case falls through and p, still Opacity, reaches
            // the last arm below, the alpha.
            if (auto* g = go.GetComponent<CanvasGroup>()) {
                value = g->alpha;
                return true;
            }
            [[fallthrough]];
        case AnimProperty::ColorR:
        case AnimProperty::ColorG:
        case AnimProperty::ColorB: {
            auto* gr = go.GetComponent<Graphic>();
            if (!gr) return false;
            value = p == AnimProperty::ColorR ? gr->color.r
                  : p == AnimProperty::ColorG ? gr->color.g
                  : p == AnimProperty::ColorB ? gr->color.b
                                              : gr->color.a;
            return true;
        }
    }
    return false;
}

void WriteAnimProperty(GameObject& go, AnimProperty p, float v) {
    Transform* t = go.transform();
    // Angles are set as a whole, so this reads all three, changes one and writes them back.
    auto euler = [&](int axis) {
        Vector3 e = t->localEulerAngles();
        (axis == 0 ? e.x : axis == 1 ? e.y : e.z) = v;
        t->SetLocalEulerAngles(e);
    };
    switch (p) {
        case AnimProperty::LocalPositionX: t->localPosition.x = v; return;
        case AnimProperty::LocalPositionY: t->localPosition.y = v; return;
        case AnimProperty::LocalPositionZ: t->localPosition.z = v; return;
        case AnimProperty::LocalScaleX: t->localScale.x = v; return;
        case AnimProperty::LocalScaleY: t->localScale.y = v; return;
        case AnimProperty::LocalScaleZ: t->localScale.z = v; return;
        case AnimProperty::LocalEulerX: euler(0); return;
        case AnimProperty::LocalEulerY: euler(1); return;
        case AnimProperty::LocalEulerZ: euler(2); return;
        case AnimProperty::AnchoredPositionX:
        case AnimProperty::AnchoredPositionY:
        case AnimProperty::SizeDeltaX:
        case AnimProperty::SizeDeltaY: {
            auto* rt = go.GetComponent<RectTransform>();
            if (!rt) return;
            if (p == AnimProperty::AnchoredPositionX) rt->anchoredPosition.x = v;
            else if (p == AnimProperty::AnchoredPositionY) rt->anchoredPosition.y = v;
            else if (p == AnimProperty::SizeDeltaX) rt->sizeDelta.x = v;
            else rt->sizeDelta.y = v;
            return;
        }
        case AnimProperty::Opacity:
            if (auto* g = go.GetComponent<CanvasGroup>()) {
                // A curve can overshoot between its keys, so opacity is held to 0..1; the colour
                // channels below are written as they come.
                g->alpha = Mathf::Clamp01(v);
                return;
            }
            for (auto* gr : go.GetComponents<Graphic>()) gr->color.a = Mathf::Clamp01(v);
            return;
        case AnimProperty::ColorR:
        case AnimProperty::ColorG:
        case AnimProperty::ColorB:
            for (auto* gr : go.GetComponents<Graphic>())
                (p == AnimProperty::ColorR ? gr->color.r : p == AnimProperty::ColorG ? gr->color.g : gr->color.b) = v;
            return;
    }
}

}  // namespace engine

namespace engine {

// Works in two passes: it first collects the events that are due, then sorts and runs them.
// Because the span leaves out `from` and includes `to`, spans that follow on from one another run
// an event on their border once.
bool AnimationClip::FireEvents(GameObject& root, float from, float to, bool laps) const {
    // With nothing to run, the answer is true without a look at `root`.
    if (events.empty() || to <= from) return true;
    struct Due {
        float at;
        // Points into `events`, so an action must not add events to the clip that is running it.
        const AnimationEvent* e;
    };
    std::vector<Due> due;
    laps = laps && length > 0;
    for (const auto& e : events) {
        if (!laps) {
            // Times outside the clip move to its nearest end: in a 1 s clip an event at 1.2 fires
            // at 1, and would otherwise never be reached.
            const float at = Mathf::Clamp(e.time, 0.0f, std::max(length, 0.0f));
            if (at > from && at <= to) due.push_back({at, &e});
            continue;
        }
        // Every lap k with from < e.time + k * length <= to.
        for (float k = std::floor((from - e.time) / length); e.time + k * length <= to; k += 1) {
            const float at = e.time + k * length;
            // The first lap tried may lie at or before `from`. With a length of 1, an event at
            // 0.25 and a span of 0.9 to 1.3, k starts at 0 (0.25, skipped), then k = 1 gives 1.25,
            // which is due.
            if (at > from) due.push_back({at, &e});
        }
    }
    // Events were gathered one by one, each with all its laps, so they need ordering by time. The
    // stable sort keeps events of equal time in the order they were added.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
    // Destruction waits for the end of the frame, so `root` stays valid; it may stop being wanted.
    auto usable = [&] { return root.IsAlive() && !root.IsDestroyRequested() && root.activeInHierarchy(); };
    for (auto& d : due) {
        // Checked before each action, because the one before may have ended the object; the
        // remaining events are then dropped.
        if (!usable()) return false;
        if (d.e->action) d.e->action(root);
    }
    // Covers what the last action did.
    return usable();
}

}  // namespace engine
