/*
 * Gives its text element to the managers that exist at Awake; without one, their AppendConsole
 * drops the line.
 */
#include "game/persistence/TempConsoleScript.h"

#include "engine/ui/UI.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/persistence/Vorn_NetworkServices.h"

namespace VornBase {

void TempConsoleScript::Awake() {
    engine::Text* text = GetComponent<engine::Text>();
    if (auto* save = LocalSaveManager::Instance()) save->console = text;
    if (auto* net = Vorn_NetworkServices::Instance()) net->console = text;
}

}  // namespace VornBase
