#pragma once
// The countdown on a lose popup. It runs only while its popup is shown and is never reset, so a
// popup shown again in the same level goes on where it stopped. At zero the level is left as lost.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/ui/UI.h"

namespace VornBase {

class GameOverTimer : public engine::Component {
public:
    float ringTime = 10.0f;
    bool ringtimerIsRunning = false;
    engine::Ref<engine::Text> timeText;

    static constexpr float GIVE_UP_DELAY = 2.0f;

    void Start() override;
    void Update() override;

    // The whole seconds shown for t seconds left: floor((t + 1) mod 60), two digits.
    static std::string FormatRingTime(float t);

    std::string TypeName() const override { return "VornBase.GameOverTimer"; }

private:
    engine::Routine GiveUpLater();
};

}  // namespace VornBase
