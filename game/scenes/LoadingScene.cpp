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
#include "game/persistence/GAManager.h"
#include "game/persistence/Vorn_CloudSaving.h"
#include "game/persistence/Vorn_NetworkServices.h"
#include "game/scenes/FlowUi.h"
#include "game/scenes/SoundTable.h"
#include "game/shared/DoNotDestroy.h"
#include "game/persistence/TempConsoleScript.h"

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
    Survivor<Vorn_NetworkServices>("Vorn_NetworkServices");
    if (auto* net = engine::FindObjectOfType<Vorn_NetworkServices>(true)) net->startNotifier = true;
    // The synchroniser's start-up probes through the watcher, so it comes after it.
    Survivor<Vorn_CloudSaving>("Vorn_CloudSaving");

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
    functions->AddComponent<GAManager>();

    using namespace FlowUi;
    auto* canvas = OverlayCanvas("Canvas", 0);
    FullScreen("Background", canvas->transform(), engine::Color{0.36f, 0.20f, 0.55f, 1}, false);
    Label("Title", canvas->transform(), {0, 200}, {1000, 200}, "Trinket Trio", 120, engine::Color::white(), true);
    LocLabel("Loading", canvas->transform(), {0, -300}, {800, 100}, "loading", 56, engine::Color::white());
    // The diagnostic console: faint, under everything that matters.
    auto* console = Label("Console", canvas->transform(), {0, -800}, {1000, 240}, "", 22, engine::Color{1, 1, 1, 0.35f});
    console->gameObject()->AddComponent<TempConsoleScript>();

    // The sound table is set up here; each clip's samples are made when it first plays.
    GameSoundInfos();
}

void RegisterLoadingScene() {
    engine::SceneManager::RegisterScene(LOADING_SCREEN_NAME, [](engine::Scene&) { BuildLoadingScene(); });
}

}  // namespace VornBase
