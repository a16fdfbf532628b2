/*
 * Picks a guided overlay by level index, shows it, and holds tutorialActive true until the
 * matching handler closes it. Start has to set levelNo before CheckForShowingTutorial reads it.
 * The first-level overlay turns through two pages with a button that a coroutine brings in late,
 * while the booster overlays close through one shared helper.
 */
#include "game/boosters/TutorialsMngGameplay.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "game/levelplay/GameManager.h"
#include "game/persistence/LocalSaveManager.h"

namespace VornBase {

namespace {

void SetShown(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

engine::GameObject* ChildOf(const engine::Ref<engine::GameObject>& go, int index) {
    if (!go) return nullptr;
    engine::Transform* child = go->transform()->GetChild(index);
    return child ? child->gameObject() : nullptr;
}

}  // namespace

void TutorialsMngGameplay::Start() {
    // Without a player record (tests, tools) the overlay follows the level being played.
    if (auto* save = engine::FindObjectOfType<LocalSaveManager>())
        levelNo = PlayedLevel(save->dadesLocals.actualLevel) - 1;
    else
        levelNo = GameManager::levelNo;
    CheckForShowingTutorial();
}

void TutorialsMngGameplay::CheckForShowingTutorial() {
    // Set ahead of the switch; a level without an overlay clears it again in the default case.
    tutorialActive = true;
    switch (levelNo) {
        case FIRST_LEVEL:
            SetShown(tut_level1, true);
            StartCoroutine(ActivateButtonDelay(buttonTut1));
            break;
        case MAGNET_LEVEL: SetShown(tut_level2, true); break;
        case ERASER_LEVEL: SetShown(tut_level3, true); break;
        case CLOCK_LEVEL: SetShown(tut_level6, true); break;
        case SHUFFLE_LEVEL: SetShown(tut_level9, true); break;
        default: tutorialActive = false; break;
    }
}

void TutorialsMngGameplay::CloseTutorial1() {
    engine::GameObject* firstPage = ChildOf(tut_level1, 1);
    // Whether the first page is still active tells the first press from the second.
    if (firstPage && firstPage->activeInHierarchy()) {
        firstPage->SetActive(false);
        if (engine::GameObject* secondPage = ChildOf(tut_level1, 2)) secondPage->SetActive(true);
        // The button hides before the delay starts, so the second page also has to stand for a
        // while before it can be closed.
        SetShown(buttonTut1, false);
        StartCoroutine(ActivateButtonDelay(buttonTut1));
        return;
    }
    SetShown(tut_level1, false);
    tutorialActive = false;
}

void TutorialsMngGameplay::EndBoosterTutorial(const engine::Ref<engine::GameObject>& overlay,
                                              const engine::Ref<engine::GameObject>& usable) {
    SetShown(overlay, false);
    tutorialActive = false;
    SetShown(usable, true);
}

void TutorialsMngGameplay::MagnetTutorial() { EndBoosterTutorial(tut_level2, pencil); }
void TutorialsMngGameplay::EraserTutorial() { EndBoosterTutorial(tut_level3, eraser); }
void TutorialsMngGameplay::ClockTutorial() { EndBoosterTutorial(tut_level6, clock); }
void TutorialsMngGameplay::ShuffleTutorial() { EndBoosterTutorial(tut_level9, shuffle); }

// bttn is taken by value so that the coroutine keeps its own copy across the wait; a reference
// could outlive the caller's variable.
engine::Routine TutorialsMngGameplay::ActivateButtonDelay(engine::Ref<engine::GameObject> bttn) {
    co_await engine::WaitForSeconds{BUTTON_DELAY};
    SetShown(bttn, true);
}

}  // namespace VornBase
