#include "game/levelplay/Timer.h"

#include <cmath>
#include <cstdio>
#include <utility>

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

namespace {
// Whole minutes and seconds shown for a time left.
std::pair<long, long> Shown(float timeToDisplay) {
    double u = double(timeToDisplay) + 1.0;
    if (!(u > 0)) u = 0;  // never a negative clock, also for NaN
    return {long(std::floor(u / 60.0)), long(std::floor(std::fmod(u, 60.0)))};
}
std::string Format(std::pair<long, long> shown) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", shown.first, shown.second);
    return buf;
}
}  // namespace

std::string Timer::FormatTime(float timeToDisplay) { return Format(Shown(timeToDisplay)); }

void Timer::DisplayTime(float timeToDisplay) {
    if (!timeText) return;
    // The text changes once a second: the frames between leave it be, unless someone else wrote it.
    const auto shown = Shown(timeToDisplay);
    if (shown == shown_ && timeText->text == shownText_) return;
    shown_ = shown;
    shownText_ = Format(shown);
    timeText->text = shownText_;
}

}  // namespace VornBase
