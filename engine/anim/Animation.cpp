/*
 * Keeps one clip playing at a time. Play picks it, shows its first pose and fires its events at
 * time 0; from the next frame on, Update advances the time, samples the clip and fires the events
 * passed. The state is playing_, null when stopped, and event actions run inside Play and Update,
 * so they can change it midway.
 */
#include "engine/anim/Animation.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

void Animation::AddClip(AnimationClipPtr c) {
    if (!c) return;
    for (auto& existing : clips)
        if (existing && existing->name == c->name) {
            existing = std::move(c);
            return;
        }
    clips.push_back(std::move(c));
}

AnimationClipPtr Animation::GetClip(const std::string& name) const {
    if (name.empty()) return clip;
    for (auto& c : clips)
        if (c && c->name == name) return c;
    // The default clip answers to its name even when it is not in `clips`, though an entry there
    // wins.
    if (clip && clip->name == name) return clip;
    return nullptr;
}

bool Animation::Play(const std::string& name) {
    AnimationClipPtr c = GetClip(name);
    if (!c) {
        Log::Warning("The animation state " + (name.empty() ? std::string("(default)") : name) +
                     " could not be played because it couldn't be found on '" +
                     (gameObject() ? gameObject()->name : std::string("?")) + "'");
        return false;
    }
    if (!isActiveAndEnabled()) return false;
    if (playing_ == c) return true;  // already playing: carries on
    playing_ = c;
    time_ = 0;
    startFrame_ = Time::frameCount;
    // The first pose shows in this frame, not the next.
    c->Sample(*gameObject(), 0);
    // The range excludes its start, so -1 lets an event at exactly 0 fire.
    if (!c->FireEvents(*gameObject(), -1.0f, 0.0f, false)) playing_ = nullptr;
    return true;
}

void Animation::Stop() {
    playing_ = nullptr;
    time_ = 0;
}

void Animation::Rewind() {
    time_ = 0;
    if (playing_ && gameObject()) playing_->Sample(*gameObject(), 0);
}

bool Animation::IsPlaying(const std::string& name) const {
    if (!playing_) return false;
    return name.empty() || playing_->name == name;
}

void Animation::OnEnable() {
    if (playAutomatically && clip) Play();
}

void Animation::Update() {
    if (!playing_ || startFrame_ == Time::frameCount) return;
    AnimationClipPtr c = playing_;  // an event may play another clip
    const float from = time_;
    const float to = from + (unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
    const bool ends = c->wrapMode == WrapMode::Once && to >= c->length;
    // Looping clips keep their time within one lap (PingPong within a there-and-back).
    if (c->wrapMode == WrapMode::Loop && c->length > 0) time_ = std::fmod(to, c->length);
    else if (c->wrapMode == WrapMode::PingPong && c->length > 0) time_ = std::fmod(to, 2 * c->length);
    else time_ = to;
    c->Sample(*gameObject(), c->WrapTime(time_));
    // Events get the unwrapped time: a 1 s loop going from 0.9 to 1.1 stores 0.1, yet an event at
    // 0.05 is still found, at 1.05.
    const bool usable = c->FireEvents(*gameObject(), from, ends ? c->length : to, c->Loops());
    // An event switched or stopped the clip; calling Stop now would end the new one.
    if (playing_ != c) return;
    if (ends || !usable) Stop();
}

}  // namespace engine
