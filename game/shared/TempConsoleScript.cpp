/*
 * Hands this object's Text to the save manager as its console, if a manager exists.
 */
#include "game/shared/TempConsoleScript.h"

#include "engine/ui/UI.h"
#include "game/persistence/LocalSaveManager.h"

namespace VornBase {

void TempConsoleScript::Awake() {
    engine::Text* text = GetComponent<engine::Text>();
    if (auto* save = LocalSaveManager::Instance()) save->console = text;
}

}  // namespace VornBase
