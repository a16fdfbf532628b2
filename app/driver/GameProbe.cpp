#include "app/driver/GameProbe.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/levelplay/ItemId.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/HeartsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/DataToSaveJson.h"
#include "game/ui/PopupManager.h"

namespace app {

using json = nlohmann::ordered_json;

json GameProbe::Record() {
    auto* save = engine::FindObjectOfType<VornBase::LocalSaveManager>(true);
    if (!save) return nullptr;
    // The cloud form carries every field under its own name.
    json j = json::parse(VornBase::DataToSaveJson::Write(save->dadesLocals), nullptr, false);
    if (!save->dadesLocals.roomObjectsUnlocked) j["roomObjectsUnlocked"] = nullptr;
    return j;
}

json GameProbe::Level() { return nullptr; }
json GameProbe::Popups() {
    json ids = json::array();
    // Looked up without Instance(): a scene without popups is no error worth a log line.
    auto* popups = engine::FindObjectOfType<VornBase::PopupManager>(true);
    if (!popups) return ids;
    for (const auto& p : popups->activePopups)
        if (p) ids.push_back(popups->IdOf(p.get()));
    return ids;
}

json GameProbe::Bridge() {
    auto* bridge = engine::FindObjectOfType<VornBase::BridgeManager>(true);
    if (!bridge) return nullptr;
    return json{{"userComingFromWinLevel", bridge->userComingFromWinLevel},
                {"earnedStars", bridge->earnedStars},
                {"hammerFounded", bridge->hammerFounded}};
}

json GameProbe::Lives() {
    auto* hearts = engine::FindObjectOfType<VornBase::HeartsManager>(true);
    if (!hearts) return nullptr;
    return json{{"currentLives", hearts->currentLives},
                {"maxLives", hearts->maxLives},
                {"horaProximCor", hearts->horaProximCor},
                {"currentLivesTemp", hearts->currentLivesTemp},
                {"horaProximCorTemp", hearts->horaProximCorTemp}};
}

std::vector<engine::GameObject*> GameProbe::PlayAreaItems() { return {}; }
int GameProbe::ItemIdOf(const engine::GameObject* item) {
    auto* id = item ? item->GetComponent<VornBase::ItemId>() : nullptr;
    return id ? id->id : -1;
}

bool GameProbe::Tappable(engine::GameObject* item, std::string& why) {
    if (!item || !item->activeInHierarchy()) {
        why = "it is not active";
        return false;
    }
    for (auto* c : item->GetComponentsInChildren<engine::Collider>())
        if (c->isActiveAndEnabled()) return true;
    why = "its collision shape is off";
    return false;
}

}  // namespace app
