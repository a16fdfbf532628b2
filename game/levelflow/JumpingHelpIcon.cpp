/*
 * Runs an idle countdown that raises the animator's jumping flag at zero, while each OnJumpingIcon
 * event refills it and lowers the flag. A tap only posts that event, so it reaches the reset
 * through the same listener as a pick does. The listener is held from OnEnable to OnDisable, so a
 * disabled icon hears no events.
 */
#include "game/levelflow/JumpingHelpIcon.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/shared/EventDispatcherExtension.h"

namespace VornBase {

void JumpingHelpIcon::Awake() {
    instance = this;
    if (!animator) animator = GetComponent<engine::Animator>();
}

void JumpingHelpIcon::OnEnable() {
    listener_ = Observer::EventDispatcherExtension::RegisterListener(
        this, Observer::EventID::OnJumpingIcon, [this](const std::any& obj) { ResetCountdownTimer(obj); });
}

void JumpingHelpIcon::OnDisable() {
    // A hub already gone (the scene is being torn down) has nothing left to remove.
    if (listener_ && Observer::EventDispatcher::HasInstance())
        Observer::EventDispatcher::Instance()->RemoveListener(Observer::EventID::OnJumpingIcon, listener_);
    listener_ = 0;
}

void JumpingHelpIcon::Update() {
    // Keeps falling below zero, so the flag is set again every frame until an event refills the
    // countdown.
    countdownTimer -= engine::Time::deltaTime;
    if (countdownTimer <= 0 && animator) animator->SetBool(JUMPING, true);
}

void JumpingHelpIcon::ResetCountdownTimer(const std::any&) {
    countdownTimer = IDLE_SECONDS;
    if (animator) animator->SetBool(JUMPING, false);
}

void JumpingHelpIcon::Onclick() {
    Observer::EventDispatcherExtension::PostEvent(this, Observer::EventID::OnJumpingIcon, gameObject());
}

}  // namespace VornBase
