#include "app/driver/GameProbe.h"

#include "app/driver/ButtonFinder.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/boosters/TutorialsMngGameplay.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/levelplay/Timer.h"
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

namespace {

const char* TypeName(VornBase::Level::LevelType t) {
    switch (t) {
        case VornBase::Level::LevelType::normal: return "normal";
        case VornBase::Level::LevelType::letters: return "letters";
        case VornBase::Level::LevelType::combo: return "combo";
    }
    return "normal";
}

}  // namespace

bool GameProbe::LevelLoaded() {
    VornBase::GameManager* gm = VornBase::GameManager::instance.get();
    return gm && gm->gameObject() && gm->gameObject()->activeInHierarchy();
}

// The buttons a player sees on the tutorial overlay that is up, by path.
static json TutorialButtons(VornBase::TutorialsMngGameplay* t) {
    json paths = json::array();
    if (!t || !t->tutorialActive) return paths;
    for (const auto* overlay : {&t->tut_level1, &t->tut_level2, &t->tut_level3, &t->tut_level6, &t->tut_level9}) {
        if (!*overlay || !(*overlay)->activeInHierarchy()) continue;
        for (auto* b : (*overlay)->GetComponentsInChildren<engine::Button>())
            if (b->IsInteractable()) paths.push_back(ButtonFinder::PathOf(b->gameObject()));
    }
    return paths;
}

json GameProbe::Level() {
    if (!LevelLoaded()) return nullptr;
    VornBase::GameManager* gm = VornBase::GameManager::instance.get();
    json items = json::array();
    for (auto* item : PlayAreaItems()) items.push_back(ItemIdOf(item));
    // The letter row as the player sees it: the id each slot still waits for, -1 where none.
    json mapping = json::array();
    for (auto* letter : gm->levelMapping) mapping.push_back(letter ? ItemIdOf(letter) : -1);
    auto* timer = gm->timer.get();
    auto* menu = VornBase::MenuManager::instance.get();
    auto* tutorials = dynamic_cast<VornBase::TutorialsMngGameplay*>(gm->tutorialsMng.get());
    return json{{"levelNo", int(VornBase::GameManager::levelNo)},
                {"levelType", TypeName(gm->CurrentLevel().levelType)},
                {"tileBar", gm->BarIds()},
                {"itemsInCurrentLevel", items},
                {"itemIDObjective", gm->itemIDObjective},
                {"itemNumObjective", gm->itemNumObjective},
                {"numberOfLetterLeft", gm->numberOfLetterLeft},
                {"levelMapping", mapping},
                {"boosterImanQty", gm->boosterImanQty},
                {"boosterBorradorQty", gm->boosterBorradorQty},
                {"boosterGelQty", gm->boosterGelQty},
                {"boosterRemoliQty", gm->boosterRemoliQty},
                {"timeRemaining", timer ? json(timer->timeRemaining) : json(nullptr)},
                {"timeText", timer && timer->timeText ? json(timer->timeText->text) : json(nullptr)},
                {"timerIsRunning", timer && timer->timerIsRunning},
                {"clockPowerup", gm->clockPowerup},
                {"gameOver", gm->gameOver},
                {"isMerging", gm->isMerging},
                {"gameIsPause", bool(VornBase::MenuManager::gameIsPause)},
                {"isWinning", menu && menu->isWinning},
                {"tutorialActive", tutorials && tutorials->tutorialActive},
                {"tutorialButtons", TutorialButtons(tutorials)},
                {"hammerId", gm->hammerObj ? json(ItemIdOf(gm->hammerObj)) : json(nullptr)},
                {"hammerFounded", gm->hammerFounded},
                {"comboCounter", gm->comboCounter}};
}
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

std::vector<engine::GameObject*> GameProbe::PlayAreaItems() {
    std::vector<engine::GameObject*> out;
    VornBase::GameManager* gm = VornBase::GameManager::instance.get();
    if (!gm) return out;
    // Indexes follow the level's own list; an entry whose object is gone stays as a hole.
    for (const auto& item : gm->itemsInCurrentLevel) out.push_back(item ? item.get() : nullptr);
    return out;
}
int GameProbe::ItemIdOf(const engine::GameObject* item) {
    auto* id = item ? item->GetComponent<VornBase::ItemId>() : nullptr;
    return id ? id->id : -1;
}

bool GameProbe::Tappable(engine::GameObject* item, std::string& why) {
    if (!item) {
        why = "it no longer exists";
        return false;
    }
    if (!item->activeInHierarchy()) {
        why = "it is not active";
        return false;
    }
    for (auto* c : item->GetComponentsInChildren<engine::Collider>())
        if (c->isActiveAndEnabled()) return true;
    why = "its collision shape is off";
    return false;
}

}  // namespace app
