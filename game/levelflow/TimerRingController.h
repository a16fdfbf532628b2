#pragma once
// The ring around a lose popup's countdown: full when the popup first shows, empty when the
// countdown gives up.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class GameOverTimer;

class TimerRingController : public engine::Component {
public:
    engine::Ref<engine::Image> filledRingTimer;
    engine::Ref<GameOverTimer> overTimer;
    // Seconds for a full ring to empty.
    float speed = 1;

    void Start() override;
    void Update() override;

    std::string TypeName() const override { return "VornBase.TimerRingController"; }
};

}  // namespace VornBase
