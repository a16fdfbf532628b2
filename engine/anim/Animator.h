#pragma once
// An animation controller with boolean parameters: each state is a clip that loops while its
// parameter is true (the first true one wins). With none true the idle clip loops, or, without
// one, the properties the states animated go back to the values they had before.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"

namespace engine {

class Animator : public Component {
public:
    struct State {
        std::string parameter;
        AnimationClipPtr clip;
    };

    Animator() = default;
    Animator(const Animator& o)
        : Component(o), states(o.states), idleClip(o.idleClip), speed(o.speed), unscaledTime(o.unscaledTime) {}

    std::vector<State> states;
    AnimationClipPtr idleClip;
    float speed = 1.0f;
    bool unscaledTime = false;

    Animator& AddBoolState(const std::string& parameter, AnimationClipPtr clip);
    void SetBool(const std::string& name, bool value) { params_[name] = value; }
    bool GetBool(const std::string& name) const;
    // The parameter of the state playing, "" when idle.
    std::string CurrentState() const;
    float stateTime() const { return time_; }

    void Update() override;
    std::string TypeName() const override { return "Animator"; }

private:
    struct Rest {
        std::string path;
        AnimProperty property;
        float value;
    };
    void Enter(int state);
    void Remember(const AnimationClip& clip);
    void RestorePose();

    std::map<std::string, bool> params_;
    int current_ = -2;  // -1 idle, -2 before the first update
    float time_ = 0;
    std::vector<Rest> rest_;
};

}  // namespace engine
