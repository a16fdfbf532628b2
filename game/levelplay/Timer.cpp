#include "game/levelplay/Timer.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/TutorialGate.h"

namespace VornBase {

void Timer::Start() { timerIsRunning = true; }

bool Timer::Counting() const {
    const GameManager* gm = GameManager::instance.get();
    const bool frozen = gm && gm->clockPowerup;
    return timerIsRunning && !frozen && tutorialManager && !tutorialManager->tutorialActive;
}

void Timer::Update() {
    GameManager* gm = GameManager::instance.get();
    if (Counting()) {
        if (timeRemaining > 0) {
            timeRemaining -= engine::Time::deltaTime;
            DisplayTime(timeRemaining);
        } else {
            engine::Log::Info("Time has run out!");
            timeRemaining = 0;
            timerIsRunning = false;
            if (gm) gm->TimeOut();
        }
        return;
    }
    // A freeze also runs out while the game is paused or a tutorial shows.
    if (gm) gm->RunDownFreeze(engine::Time::deltaTime);
}

std::string Timer::FormatTime(float timeToDisplay) {
    double u = double(timeToDisplay) + 1.0;
    if (!(u > 0)) u = 0;  // never a negative clock, also for NaN
    long minutes = long(std::floor(u / 60.0));
    long seconds = long(std::floor(std::fmod(u, 60.0)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", minutes, seconds);
    return buf;
}

void Timer::DisplayTime(float timeToDisplay) {
    if (timeText) timeText->text = FormatTime(timeToDisplay);
}

}  // namespace VornBase
