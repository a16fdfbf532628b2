#pragma once
// Warns that time is running out: while the countdown moves with less than WARN_BELOW seconds
// left, the timer's panel pulses red and swells, and the warning sound plays once as it starts.
// A freeze, a pause, the end of the level or time added by a continue ends it.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/levelplay/WarningPulse.h"
#include "engine/ui/UI.h"

namespace VornBase {

class Timer;

class TimerWarning : public engine::Component {
public:
    static constexpr float WARN_BELOW = 10.0f;
    static constexpr const char* SOUND = "warning";

    engine::Ref<Timer> timer;
    // The timer's panel: its colour at Start is the calm one; it swells about its centre.
    engine::Ref<engine::Image> panel;
    engine::Color alarmColour{0.90f, 0.18f, 0.22f, 0.96f};
    float swellScale = 1.12f;

    bool warning() const { return pulse_.on(); }
    static bool Warns(const Timer& t);

    void Start() override;
    void Update() override;
    std::string TypeName() const override { return "VornBase.TimerWarning"; }

private:
    void Show(float k);
    engine::Color calm_;
    engine::Vector3 base_{1, 1, 1};
    WarningPulse pulse_;
};

}  // namespace VornBase
