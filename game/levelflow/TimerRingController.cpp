/*
 * Empties a ring image over the ringTime of the GameOverTimer on the same object, then switches
 * the image's object off.
 */
#include "game/levelflow/TimerRingController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/levelflow/GameOverTimer.h"

namespace VornBase {

void TimerRingController::Start() {
    overTimer = GetComponent<GameOverTimer>();
    if (filledRingTimer) filledRingTimer->fillAmount = 1;
    if (overTimer) speed = overTimer->ringTime;
}

void TimerRingController::Update() {
    if (!filledRingTimer) return;
    if (filledRingTimer->fillAmount != 0) {
        // At speed 10 a 0.02 second frame takes off 0.002; a speed of zero or less empties the
        // ring in one step, avoiding the division.
        float step = speed > 0 ? engine::Time::deltaTime / speed : 1.0f;
        // The clamp ends on exactly 0, which the comparison above needs to reach the switch-off.
        filledRingTimer->fillAmount = std::max(0.0f, filledRingTimer->fillAmount - step);
    } else {
        filledRingTimer->gameObject()->SetActive(false);
    }
}

}  // namespace VornBase
