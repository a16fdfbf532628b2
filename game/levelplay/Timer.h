#pragma once
// The level countdown. It stops while the clock booster's freeze lasts, while an in-level
// tutorial shows and while the game is paused; the freeze runs down in exactly those frames.
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class TutorialGate;

class Timer : public engine::Component {
public:
    float timeRemaining = 0;
    bool timerIsRunning = false;
    engine::Ref<engine::Text> timeText;
    // Without it the countdown never runs.
    engine::Ref<TutorialGate> tutorialManager;

    // The countdown moves this frame: running, no freeze, no tutorial showing.
    bool Counting() const;

    void Start() override;
    void Update() override;

    // Shows the second the countdown is in: 59.3 s shows "1:00", 0.2 s "0:01".
    void DisplayTime(float timeToDisplay);
    void CallToDisplayTime(float timeToDisplay) { DisplayTime(timeToDisplay); }
    // "m:ss" for t seconds left.
    static std::string FormatTime(float timeToDisplay);

    std::string TypeName() const override { return "VornBase.Timer"; }

private:
    std::pair<long, long> shown_{-1, -1};  // minutes and seconds last written
    std::string shownText_;
};

}  // namespace VornBase
