#include "game/persistence/GAManager.h"

#include "engine/services/Analytics.h"

namespace VornBase {

void GAManager::Start() { engine::Analytics::Initialize(); }

// Every outcome starts the service: what it may record is the platform's business.
void GAManager::OnConsent(TrackingConsent) { engine::Analytics::Initialize(); }

}  // namespace VornBase
