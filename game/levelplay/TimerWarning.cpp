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
    if (now && !warning_) {
        since_ = 0;
        if (GameManager* g = GameManager::instance.get()) g->PlaySound(SOUND);
    }
    if (!now && warning_) Show(0);
    warning_ = now;
    if (!warning_) return;
    since_ += engine::Time::deltaTime;
    Show(WarningPulse::At(since_));
}

void TimerWarning::Show(float k) {
    if (!panel) return;
    panel->color = WarningPulse::Mix(calm_, alarmColour, k);
    panel->transform()->localScale = base_ * engine::Mathf::Lerp(1.0f, swellScale, k);
}

}  // namespace VornBase
