#pragma once
// The help icon starts jumping after some seconds without a pick and calms down at the next pick
// or tap on it. Picks reach it through the event hub.
#include <any>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/levelplay/LevelSession.h"
#include "game/shared/EventDispatcher.h"

namespace VornBase {

class JumpingHelpIcon : public engine::Component {
public:
    static inline SessionInstance<JumpingHelpIcon, engine::Component, &LevelSession::jumpingHelpIcon> instance;

    static constexpr float IDLE_SECONDS = 5.0f;
    static constexpr const char* JUMPING = "jumping";

    engine::Ref<engine::Animator> animator;  // taken from the icon's object when not set
    float countdownTimer = IDLE_SECONDS;

    // Bound to the icon's button.
    void Onclick();
    // Listener of OnJumpingIcon; the argument is not used.
    void ResetCountdownTimer(const std::any& obj);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    std::string TypeName() const override { return "VornBase.JumpingHelpIcon"; }

private:
    Observer::EventDispatcher::ListenerToken listener_ = 0;
};

}  // namespace VornBase
