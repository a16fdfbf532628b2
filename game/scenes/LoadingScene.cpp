#include "game/scenes/LoadingScene.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/HeartsManager.h"
#include "game/meta/LoadLootInfo.h"
#include "game/meta/LocaleSelector.h"
#include "game/persistence/LoadingSceneFunctions.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/persistence/OfflineStartup.h"
#include "game/scenes/FlowUi.h"
#include "game/scenes/SoundTable.h"
#include "game/shared/DoNotDestroy.h"

namespace VornBase {

namespace {
// A manager that lives for the whole run; a second visit to the loading scene reuses it.
template <class T>
void Survivor(const char* name) {
    if (engine::FindObjectOfType<T>(true)) return;
    auto* go = engine::GameObject::Create(name);
    go->AddComponent<T>();
    go->AddComponent<DoNotDestroy>();
}
}  // namespace

void BuildLoadingScene() {
    Survivor<LocalSaveManager>("LocalSaveManager");
    Survivor<HeartsManager>("HeartsManager");
    Survivor<BridgeManager>("BridgeManager");
    Survivor<LocaleSelector>("LocaleSelector");
    Survivor<LoadLootInfo>("LoadLootInfo");

    auto* functions = engine::GameObject::Create("LoadingSceneFunctions");
    auto* handOver = functions->AddComponent<LoadingSceneFunctions>();
    // Level 1 is entered as from the play button: with a life, taken provisionally; without one
    // the main menu opens with its offer.
    handOver->startLevelOne = [] {
        auto* hearts = HeartsManager::Instance();
        if (!hearts) return true;
        hearts->StartHeartsStuff();
        if (!hearts->HasLifeToPlay()) {
            hearts->offerLivesOnMenu = true;
            return false;
        }
        hearts->LoseLiveTemp();
        return true;
    };
    functions->AddComponent<OfflineStartup>();

    using namespace FlowUi;
    auto* canvas = OverlayCanvas("Canvas", 0);
    FullScreen("Background", canvas->transform(), engine::Color{0.36f, 0.20f, 0.55f, 1}, false);
    Label("Title", canvas->transform(), {0, 200}, {1000, 200}, "Trinket Trio", 120, engine::Color::white(), true);
    LocLabel("Loading", canvas->transform(), {0, -300}, {800, 100}, "loading", 56, engine::Color::white());

    // The sounds are made here, behind the loading screen, rather than when the first scene opens.
    GameSoundInfos();
}

void RegisterLoadingScene() {
    engine::SceneManager::RegisterScene(LOADING_SCREEN_NAME, [](engine::Scene&) { BuildLoadingScene(); });
}

}  // namespace VornBase
