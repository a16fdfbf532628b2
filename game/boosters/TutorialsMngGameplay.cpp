#include "game/boosters/TutorialsMngGameplay.h"

#include "game/persistence/LocalSaveManager.h"
#include "engine/core/Engine.h"

namespace VornBase {

void TutorialsMngGameplay::Start() {
    if (auto* save = engine::FindObjectOfType<LocalSaveManager>()) levelNo = save->dadesLocals.actualLevel - 1;
    CheckForShowingTutorial();
}

void TutorialsMngGameplay::CheckForShowingTutorial() {
    // No overlays yet: every level starts running at once.
    tutorialActive = false;
}

}  // namespace VornBase
