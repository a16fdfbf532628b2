/*
 * Start keeps the panel's calm colour and scale, and each Update feeds the countdown's state to
 * the pulse and blends from that look towards the alarm.
 */
#include "game/levelplay/TimerWarning.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/Timer.h"
#include "game/levelplay/WarningPulse.h"

namespace VornBase {

bool TimerWarning::Warns(const Timer& t) { return t.Counting() && t.timeRemaining > 0 && t.timeRemaining < WARN_BELOW; }

void TimerWarning::Start() {
    if (panel) {
        calm_ = panel->color;
        base_ = panel->transform()->localScale;
    }
}

void TimerWarning::Update() {
    const bool now = timer && Warns(*timer);
    GameManager* g = GameManager::instance.get();
    if (pulse_.Step(now, engine::Time::deltaTime) && g) g->PlaySound(SOUND);
    // Showing also holds in the frame the warning ends; Level is 0 then, which puts the calm
    // colour and scale back.
    if (pulse_.Showing()) Show(pulse_.Level());
}

void TimerWarning::Show(float k) {
    if (!panel) return;
    panel->color = engine::Color::Lerp(calm_, alarmColour, k);
    panel->transform()->localScale = base_ * engine::Mathf::Lerp(1.0f, swellScale, k);
}

}  // namespace VornBase
