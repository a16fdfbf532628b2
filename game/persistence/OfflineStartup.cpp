/*
 * Starts analytics unless it already runs, loads or creates the local record, then schedules the
 * scene change, whose target depends on that record's level.
 */
#include "game/persistence/OfflineStartup.h"

#include "engine/services/Analytics.h"
#include "game/persistence/LoadingSceneFunctions.h"
#include "game/persistence/LocalSaveManager.h"

namespace VornBase {

void OfflineStartup::Start() {
    if (!engine::Analytics::IsInitialized()) engine::Analytics::Initialize();
    if (auto* save = LocalSaveManager::Instance()) save->InitialiseLocally();
    if (auto* handOver = LoadingSceneFunctions::Instance()) handOver->GoToMainScene(handOverDelay);
}

}  // namespace VornBase
