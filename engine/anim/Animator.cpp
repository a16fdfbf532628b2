/*
 * Chooses a clip from boolean parameters and plays it in a loop. Update looks for the wanted state
 * each frame: a change goes through Enter, which restarts the time and shows the first pose, and
 * otherwise the current clip advances. Values that state clips will overwrite are saved in rest_
 * first, so RestorePose can put them back on a return to idle without an idle clip.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

Animator& Animator::AddBoolState(const std::string& parameter, AnimationClipPtr clip) {
    states.push_back({parameter, std::move(clip)});
    // Keeps a value that SetBool gave the parameter before its state was added.
    params_.try_emplace(parameter, false);
    return *this;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second;
}

std::string Animator::CurrentState() const {
    return current_ >= 0 && size_t(current_) < states.size() ? states[size_t(current_)].parameter : std::string();
}

void Animator::Remember(const AnimationClip& clip) {
    for (const auto& b : clip.curves) {
        bool known = false;
        for (const auto& r : rest_) known = known || (r.path == b.path && r.property == b.property);
        // The first value seen stays: a later state may start while an earlier one has already
        // moved the property.
        if (known) continue;
        Transform* t = b.path.empty() ? transform() : transform()->Find(b.path);
        float v = 0;
        if (t && ReadAnimProperty(*t->gameObject(), b.property, v)) rest_.push_back({b.path, b.property, v});
    }
}

void Animator::RestorePose() {
    for (const auto& r : rest_) {
        Transform* t = r.path.empty() ? transform() : transform()->Find(r.path);
        if (t) WriteAnimProperty(*t->gameObject(), r.property, r.value);
    }
}

void Animator::Enter(int state) {
    // False on the first update, when current_ is -2, so there is nothing to restore.
    const bool wasState = current_ >= 0;
    current_ = state;
    time_ = 0;
    const AnimationClip* clip = state >= 0 ? states[size_t(state)].clip.get() : idleClip.get();
    // Must come before Sample, which overwrites these values.
    if (state >= 0 && clip) Remember(*clip);
    if (state < 0 && !clip && wasState) RestorePose();
    if (clip) {
        clip->Sample(*gameObject(), 0);
        clip->FireEvents(*gameObject(), -1.0f, 0.0f, false);
    }
}

void Animator::Update() {
    int want = -1;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].clip && GetBool(states[i].parameter)) {
            want = int(i);
            break;
        }
    if (want != current_) {
        Enter(want);
        return;
    }
    const AnimationClip* clip = current_ >= 0 ? states[size_t(current_)].clip.get() : idleClip.get();
    if (!clip) return;
    const float from = time_;
    const float to = from + (unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime) * speed;
    // States loop whatever the clip's own wrap mode says; the time stays within one lap.
    const float len = clip->length;
    // floor also handles a negative speed: with a length of 2, 5 becomes 1 and -0.5 becomes 1.5.
    // Events do not fire backwards, as `to` is then below `from`.
    time_ = len > 0 ? to - len * std::floor(to / len) : 0.0f;
    clip->Sample(*gameObject(), time_);
    clip->FireEvents(*gameObject(), from, to, true);
}

}  // namespace engine
