#pragma once
// Plays named clips on its object: Play, Stop, Rewind, IsPlaying. Time advances in Update (game
// time unless `unscaledTime`); a clip that does not loop ends on its last pose.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"

namespace engine {

class Animation : public Component {
public:
    Animation() = default;
    Animation(const Animation& o)
        : Component(o), clip(o.clip), clips(o.clips), playAutomatically(o.playAutomatically), unscaledTime(o.unscaledTime) {}

    AnimationClipPtr clip;                // the default clip
    std::vector<AnimationClipPtr> clips;  // the clips Play can name
    bool playAutomatically = false;       // play the default clip whenever enabled
    bool unscaledTime = false;

    void AddClip(AnimationClipPtr c);
    AnimationClipPtr GetClip(const std::string& name) const;
    // Plays the named clip (the default clip for ""), from the start unless it is already playing.
    // False when there is no such clip.
    bool Play(const std::string& name = "");
    // Stops and rewinds; the object keeps the pose last applied.
    void Stop();
    // Back to the start; a playing clip shows its first pose at once.
    void Rewind();
    bool IsPlaying(const std::string& name = "") const;
    bool isPlaying() const { return playing_ != nullptr; }
    float time() const { return time_; }
    const AnimationClip* current() const { return playing_.get(); }

    void OnEnable() override;
    void OnDisable() override { Stop(); }
    void Update() override;
    std::string TypeName() const override { return "Animation"; }

private:
    AnimationClipPtr playing_;
    float time_ = 0;
    int64_t startFrame_ = -1;
};

}  // namespace engine

#include "engine/anim/Animator.h"
