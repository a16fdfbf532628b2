/*
 * Waits out the delay in real time, then picks the first scene from the level in the local record,
 * which must be loaded by then.
 */
#include "game/persistence/LoadingSceneFunctions.h"

#include "engine/core/Scene.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"

namespace VornBase {

void LoadingSceneFunctions::GoToMainScene(float time) { StartCoroutine(HandOver(time)); }

engine::Routine LoadingSceneFunctions::HandOver(float time) {
    co_await engine::WaitForSecondsRealtime{time};
    auto* save = LocalSaveManager::Instance();
    // Level 1 or lower, or no save manager, counts as new. At level 2 startLevelOne is not even
    // asked, so no life is taken.
    const bool newPlayer = !save || save->dadesLocals.actualLevel <= 1;
    // Straight into level 1 only as the play button would start it.
    const bool intoLevel = newPlayer && (!startLevelOne || startLevelOne());
    engine::SceneManager::LoadScene(intoLevel ? GameMaster::GAMEPLAY_SCREEN_NAME : GameMaster::MAIN_SCREEN_NAME);
}

}  // namespace VornBase
