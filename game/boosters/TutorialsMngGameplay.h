#pragma once
// The in-level booster tutorials. While one shows, the countdown stands still and taps on items
// are ignored. The overlays themselves come with the boosters; until then no level shows one.
#include "engine/core/Component.h"

namespace VornBase {

class TutorialsMngGameplay : public engine::Component {
public:
    bool tutorialActive = false;
    // Index of this level: the record's actualLevel - 1.
    int levelNo = 0;

    void Start() override;
    void CheckForShowingTutorial();

    std::string TypeName() const override { return "VornBase.TutorialsMngGameplay"; }
};

}  // namespace VornBase
