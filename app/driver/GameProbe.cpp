#include "app/driver/GameProbe.h"

#include "engine/core/Engine.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/DataToSaveJson.h"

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
json GameProbe::Popups() { return json::array(); }
json GameProbe::Bridge() { return nullptr; }
json GameProbe::Lives() { return nullptr; }

std::vector<engine::GameObject*> GameProbe::PlayAreaItems() { return {}; }
int GameProbe::ItemIdOf(const engine::GameObject*) { return -1; }
bool GameProbe::Tappable(engine::GameObject*, std::string& why) {
    why = "items cannot be tapped yet";
    return false;
}

}  // namespace app
