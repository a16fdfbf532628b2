#pragma once
// The guided overlays at the start of the first level and of the level where each booster opens.
// While one shows, the countdown stands still and taps on items are ignored; a booster overlay
// lets the player try its booster once for free and then hands the level over.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/levelplay/TutorialGate.h"

namespace VornBase {

class TutorialsMngGameplay : public TutorialGate {
public:
    // Level index of each overlay.
    static constexpr int FIRST_LEVEL = 0;
    static constexpr int MAGNET_LEVEL = 1;
    static constexpr int ERASER_LEVEL = 2;
    static constexpr int CLOCK_LEVEL = 5;
    static constexpr int SHUFFLE_LEVEL = 8;
    static constexpr float BUTTON_DELAY = 1.0f;

    // First-level overlay: child 1 is the first page, child 2 the second.
    engine::Ref<engine::GameObject> tut_level1;
    engine::Ref<engine::GameObject> tut_level2;  // magnet
    engine::Ref<engine::GameObject> tut_level3;  // eraser
    engine::Ref<engine::GameObject> tut_level6;  // clock
    engine::Ref<engine::GameObject> tut_level9;  // shuffle
    // The usable look of each booster button, shown when its tutorial ends.
    engine::Ref<engine::GameObject> pencil;
    engine::Ref<engine::GameObject> eraser;
    engine::Ref<engine::GameObject> clock;
    engine::Ref<engine::GameObject> shuffle;
    // Page button of the first-level overlay.
    engine::Ref<engine::GameObject> buttonTut1;

    // Index of this level: the record's actualLevel - 1.
    int levelNo = 0;

    void Start() override;
    void CheckForShowingTutorial();
    // Bound to buttonTut1: the first press turns to the second page, the next closes the overlay.
    void CloseTutorial1();
    void MagnetTutorial();
    void EraserTutorial();
    void ClockTutorial();
    void ShuffleTutorial();
    // Shows bttn after a second of game time, so a page is not skipped by a stray tap.
    engine::Routine ActivateButtonDelay(engine::Ref<engine::GameObject> bttn);

    std::string TypeName() const override { return "VornBase.TutorialsMngGameplay"; }

private:
    void EndBoosterTutorial(const engine::Ref<engine::GameObject>& overlay, const engine::Ref<engine::GameObject>& usable);
};

}  // namespace VornBase
