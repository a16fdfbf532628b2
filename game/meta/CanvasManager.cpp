#include "game/meta/CanvasManager.h"

#include "engine/core/Scene.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Prefs.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/HeartsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"
#include "game/ui/PopupManager.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

using engine::Analytics;
using engine::ResourceFlow;

namespace {
constexpr const char* MENU_MUSIC = "background_music";

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
void ShowPopup(const std::string& id) {
    if (auto* popups = PopupManager::Instance()) popups->Show(id);
}
int ActualLevel() {
    auto* save = LocalSaveManager::Instance();
    return save ? save->dadesLocals.actualLevel : 1;
}
}  // namespace

void CanvasManager::Start() {
    if (auto* sounds = SoundManager::Instance()) sounds->PlayStopBGM(MENU_MUSIC);
    if (ActualLevel() > GameMaster::MAX_LEVEL) DisablePlayButton();
    SetActive(fadeIn, true);
    SetTopBarInfo();
    SetActive(hammersGroup, ActualLevel() >= GameMaster::LEVEL_UNLOCK_ROOMS);
    if (auto* hearts = HeartsManager::Instance()) {
        hearts->timeForNextHeartText = timeForNextHeartText;
        hearts->heartLivesNum = heartLivesNum;
        hearts->LoadLastTimeHeartLost();
        hearts->CalculateNextHeartTime();
    }
    InitChestsStuff();
}

void CanvasManager::SetTopBarInfo() {
    auto* save = LocalSaveManager::Instance();
    if (!save) return;
    const DataToSave& record = save->dadesLocals;
    if (coinsCounterText) coinsCounterText->text = std::to_string(record.goldCoins);
    if (actualLevelText) actualLevelText->text = std::to_string(record.actualLevel);
    if (hammersCounterText) hammersCounterText->text = std::to_string(record.totalHammers);
}

void CanvasManager::InitChestsStuff() {
    auto* bridge = BridgeManager::Instance();
    if (bridge && bridge->GetIfUserIsComingFromLevelPlay()) {
        SetActive(blockInputPanel, true);
        if (playButton) playButton->interactable = false;
        if (starsChestNum) {
            auto* save = LocalSaveManager::Instance();
            const int total = save ? save->dadesLocals.totalStars : 0;
            starsChestNum->text = std::to_string(total - bridge->GetEarnedStars());
        }
        StartCoroutine(StarsArrive(bridge->GetEarnedStars()));
    } else {
        SetActive(blockInputPanel, false);
        if (auto* save = LocalSaveManager::Instance())
            if (starsChestNum) starsChestNum->text = std::to_string(save->dadesLocals.totalStars);
    }
}

// Stands in for the chests' return sequence: the won stars arrive one after the other.
engine::Routine CanvasManager::StarsArrive(int count) {
    for (int i = 0; i < count; ++i) {
        co_await engine::WaitForSeconds{STAR_ARRIVAL_INTERVAL};
        OnStarArrived();
    }
    co_await engine::WaitForSeconds{STAR_ARRIVAL_INTERVAL};
    ChestsStuffFinished(false);
}

void CanvasManager::OnStarArrived() {
    if (auto* sounds = SoundManager::Instance()) sounds->Play("stararrived");
    if (!starsChestNum) return;
    int shown = 0;
    try {
        shown = std::stoi(starsChestNum->text);
    } catch (...) {
        shown = 0;
    }
    starsChestNum->text = std::to_string(shown + 1);
}

void CanvasManager::ChestsStuffFinished(bool roomsChest) {
    SetActive(blockInputPanel, false);
    if (!roomsChest)
        if (auto* bridge = BridgeManager::Instance()) bridge->ResetEarnedStars();
    SetTopBarInfo();
    // No rooms tutorial yet to lead the player on at the rooms level, so play opens there too.
    if (ActualLevel() <= GameMaster::MAX_LEVEL && playButton) playButton->interactable = true;
}

void CanvasManager::LoadLevelGame() {
    auto* hearts = HeartsManager::Instance();
    if (!starting) {
        if (hearts && hearts->currentLives <= 0) {
            ShowPopup("outoflives");
        } else {
            // One press starts one level, however often the button is tapped during the fade.
            starting = true;
            if (hearts) hearts->LoseLiveTemp();
            StartCoroutine(DelayPlay());
        }
    }
    if (auto* sounds = SoundManager::Instance()) sounds->Stop(MENU_MUSIC);
}

engine::Routine CanvasManager::DelayPlay() {
    SetActive(fadeOut, true);
    co_await engine::WaitForSeconds{0.2f};
    engine::SceneManager::LoadScene(GameMaster::GAMEPLAY_SCREEN_NAME);
}

void CanvasManager::OutOfLifesButton() {
    auto* save = LocalSaveManager::Instance();
    if (!save) return;
    DataToSave& record = save->dadesLocals;
    const int price = GameMaster::FULL_LIVES_PRICE;
    if (record.goldCoins < price) {
        ShowPopup("shoppopup");
        return;
    }
    record.goldCoins -= price;
    if (auto* hearts = HeartsManager::Instance()) {
        hearts->currentLives = hearts->maxLives;
        hearts->LivesToFull();
    }
    // The bought lives are written through with the coins that paid for them.
    engine::PlayerPrefs::Save();
    save->SaveGameLocally();
    Analytics::ResourceEvent(ResourceFlow::Source, "Lives", 5, "Livesx5", "Main");
    Analytics::ResourceEvent(ResourceFlow::Sink, "Coin", float(price), "LivesCoins", "Main");
    SetTopBarInfo();
}

void CanvasManager::DisablePlayButton() {
    if (playButton) playButton->interactable = false;
    SetActive(moreText, true);
    SetActive(playText, false);
}

}  // namespace VornBase
