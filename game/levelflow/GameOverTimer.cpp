/*
 * Counts ringTime down each frame and, once it is used up, starts a delayed return to the main
 * menu.
 */
#include "game/levelflow/GameOverTimer.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/levelflow/MenuManager.h"

namespace VornBase {

void GameOverTimer::Start() { ringtimerIsRunning = true; }

// 9.5 seconds left show as "10", and 59.5 wrap round to "00".
std::string GameOverTimer::FormatRingTime(float t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", int(std::floor(std::fmod(double(t) + 1.0, 60.0))));
    return buf;
}

void GameOverTimer::Update() {
    if (!ringtimerIsRunning) return;
    if (ringTime > 0) {
        ringTime -= engine::Time::deltaTime;
        if (timeText) timeText->text = FormatRingTime(ringTime);
    } else {
        engine::Log::Info("Time has run out!");
        // Cleared before the coroutine starts, so later updates cannot start a second one.
        ringtimerIsRunning = false;
        StartCoroutine(GiveUpLater());
    }
}

engine::Routine GameOverTimer::GiveUpLater() {
    co_await engine::WaitForSeconds{GIVE_UP_DELAY};
    // Looked up after the wait, as the menu may have changed meanwhile.
    MenuManager* menu = MenuManager::instance.get();
    // Won in the meantime (the last merge ended after the time ran out): nothing to give up.
    if (menu && !menu->isWinning) menu->ReturnToMainMenu(false);
}

}  // namespace VornBase
