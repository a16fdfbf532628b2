#include "game/levelflow/MenuManager.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/services/Analytics.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/Timer.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/HeartsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"
#include "game/ui/PopupManager.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

using engine::Analytics;
using engine::ProgressionStatus;
using engine::ResourceFlow;
using engine::WaitForSecondsRealtime;

namespace {

constexpr const char* LEVEL_MUSIC = "background_music_gameplay";

void ShowPopup(const std::string& id) {
    if (auto* popups = PopupManager::Instance()) popups->Show(id);
}

void StopLevelMusic() {
    if (auto* sounds = SoundManager::Instance()) sounds->Stop(LEVEL_MUSIC);
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

}  // namespace

void MenuManager::Awake() {
    SetActive(fadeIn, true);
    instance = this;
}

void MenuManager::Start() {
    // The cloud synchroniser takes `console` once it exists in the game.
    if (auto* save = LocalSaveManager::Instance())
        if (levelText) levelText->text = std::to_string(save->dadesLocals.actualLevel);
    // The generator lives only in test mode; looked up quietly so normal levels log nothing.
    if (auto* generator = engine::FindObjectOfType<LevelGenerator>()) {
        generator->levelText = levelText;
        generator->SetLevelText();
    }
    SetActive(blockPanel, false);
    gameIsPause = false;
    // The lives' countdown shows on this scene's "outoflives" offer.
    if (auto* hearts = HeartsManager::Instance()) hearts->timeForNextHeartText = nextLifeText;
    if (auto* sounds = SoundManager::Instance()) sounds->PlayStopBGM(LEVEL_MUSIC);
}

void MenuManager::SaveRecord() {
    if (auto* save = LocalSaveManager::Instance()) save->SaveGameLocally();
}

void MenuManager::PauseGame(bool showPausePopup) {
    gameIsPause = true;
    if (timer) timer->timerIsRunning = false;
    if (showPausePopup) ShowPopup("pausepopup");
}

void MenuManager::ResumeGame() {
    gameIsPause = false;
    if (timer) timer->timerIsRunning = true;
    if (auto* popups = PopupManager::Instance()) popups->CloseActivePopup();
}

void MenuManager::AreYouSure() { ShowPopup("areyousurepopup"); }

void MenuManager::OpenSettings() { ShowPopup("settingspopup"); }

void MenuManager::SaveWinLevel(int _stars, bool _hammerFounded) {
    // Letters and combo wins reach here as well as normal ones; a level is recorded once.
    if (winRecorded) return;
    winRecorded = true;
    // The level's provisional life is given back with the win it paid for, so a game closed on
    // the win popup keeps it.
    if (auto* hearts = HeartsManager::Instance()) hearts->DeleteTemp();
    if (auto* bridge = BridgeManager::Instance()) bridge->SetEarnedStars(true, _stars, _hammerFounded);
    auto* save = LocalSaveManager::Instance();
    if (!save) return;
    DataToSave& record = save->dadesLocals;
    // A level below 1 was played as level 1; the counters stop at their limit.
    const int32_t won = PlayedLevel(record.actualLevel);
    record.totalStars = AddCapped(record.totalStars, _stars);
    record.actualLevel = AddCapped(won, 1);
    if (_hammerFounded && won >= GameMaster::LEVEL_UNLOCK_ROOMS) record.totalHammers = AddCapped(record.totalHammers, 1);
    save->SaveGameLocally();
}

std::string MenuManager::FormatFinalTime(float timeRemaining) {
    const double u = double(timeRemaining) + 1.0;
    const int minutes = int(std::floor(u / 60.0));
    const int seconds = int(std::floor(std::fmod(u, 60.0)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, seconds);
    return buf;
}

void MenuManager::WinScreen(int _stars) {
    if (isWinning) return;
    SetActive(blockPanel, true);
    PauseGame(false);
    isWinning = true;
    // The last triple may finish merging just after the countdown ran out: the goal was met, so
    // the win stands and the lose popup (with its give-up countdown) goes.
    if (auto* popups = PopupManager::Instance())
        for (const char* id : {"losepopupfullbar", "losepopupnotime"})
            if (Popup* lose = popups->GetPopupById(id)) lose->Hide(true);
    if (finalTimeText) finalTimeText->text = FormatFinalTime(timer ? timer->timeRemaining : 0.0f);
    StartCoroutine(WinSequence(_stars));
}

engine::Routine MenuManager::WinSequence(int _stars) {
    co_await WaitForSecondsRealtime{1.0f};
    ShowPopup("winpopup");
    SoundManager::PlayIfPresent("win");
    co_await WaitForSecondsRealtime{0.35f};
    SetActive(blockPanel, false);
    for (int i = 0; i < _stars && i < int(stars.size()); ++i) SetActive(stars[size_t(i)], true);
    SaveRecord();
    co_await WaitForSecondsRealtime{1.5f};
    gameIsPause = true;
}

void MenuManager::GoHomeAfterWin() {
    if (leaving) return;
    leaving = true;
    if (auto* hearts = HeartsManager::Instance()) hearts->DeleteTemp();
    StopLevelMusic();
    StartCoroutine(LeaveAfterWin());
}

engine::Routine MenuManager::LeaveAfterWin() {
    co_await WaitForSecondsRealtime{0.5f};
    isWinning = false;
    engine::SceneManager::LoadScene(GameMaster::MAIN_SCREEN_NAME);
}

void MenuManager::GoHome() { engine::SceneManager::LoadScene(GameMaster::MAIN_SCREEN_NAME); }

void MenuManager::GameOverScreen(bool fullBar) {
    if (isWinning) return;  // a level already won is not lost as well
    ShowPopup(fullBar ? "losepopupfullbar" : "losepopupnotime");
    SoundManager::PlayIfPresent("lose");
}

void MenuManager::ActivateLoseBoxInfo() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->hammerFounded) return;
    for (auto& img : hammerImg) SetActive(img, true);
    for (auto& line : ObjectsYouLose)
        if (line) line->anchoredPosition.x -= HAMMER_LINE_SHIFT;
}

void MenuManager::ButtonPay(bool fullBar) {
    // A second press while the first continue is under way would charge twice.
    if (continuing || leaving) return;
    auto* save = LocalSaveManager::Instance();
    if (!save) return;
    DataToSave& record = save->dadesLocals;
    if (record.goldCoins < GameMaster::FULLBAR_PRICE) {
        barFull = fullBar;
        timeOut = !fullBar;
        SoundManager::PlayIfPresent("error");
        ShowPopup("shoppopup");
        return;
    }
    continuing = true;
    std::string itemType;
    if (fullBar) {
        StartCoroutine(FullBarContinue());
        Analytics::ProgressionEvent(ProgressionStatus::Undefined, "normal", "PayForFullBar");
        itemType = "FullBarCoins";
    } else {
        StartCoroutine(TimeOutContinue());
        Analytics::ProgressionEvent(ProgressionStatus::Undefined, "normal", "PayForTime");
        itemType = "TimeCoins";
    }
    Analytics::ResourceEvent(ResourceFlow::Sink, "Coin", float(GameMaster::FULLBAR_PRICE), itemType, "InGame");
    record.goldCoins -= GameMaster::FULLBAR_PRICE;
    save->SaveGameLocally();
    SoundManager::PlayIfPresent("coins");
}

engine::Routine MenuManager::FullBarContinue() {
    co_await WaitForSecondsRealtime{0.3f};
    continuing = false;
    if (GameManager* gm = GameManager::instance.get()) {
        gm->gameOver = false;
        // The eraser, free of charge, sends the bar's items back into the play area.
        gm->EraserPowerup(true);
        gm->tileBar.clear();
    }
    if (timer) {
        timer->timerIsRunning = true;
        if (timer->timeRemaining <= FULLBAR_CONTINUE_MIN_TIME) timer->timeRemaining = FULLBAR_CONTINUE_MIN_TIME;
    }
}

engine::Routine MenuManager::TimeOutContinue() {
    co_await WaitForSecondsRealtime{0.3f};
    continuing = false;
    if (GameManager* gm = GameManager::instance.get()) gm->gameOver = false;
    if (timer) {
        timer->timerIsRunning = true;
        timer->timeRemaining = TIMEOUT_CONTINUE_TIME;
    }
}

void MenuManager::CloseShop() {
    if (barFull) {
        ShowPopup("losepopupfullbar");
        barFull = false;
    } else if (timeOut) {
        ShowPopup("losepopupnotime");
        timeOut = false;
    } else if (livesOffer) {
        ShowPopup("outoflives");
        livesOffer = false;
    } else {
        ResumeGame();
    }
}

void MenuManager::ReturnToMainMenu(bool forcedByPlayer) {
    // The countdown and a button may both ask to leave; the life is taken once.
    if (leaving) return;
    leaving = true;
    Analytics::ProgressionEvent(ProgressionStatus::Fail, "normal", forcedByPlayer ? "forcedByPlayer" : "losedPlaying");
    Analytics::ResourceEvent(ResourceFlow::Sink, "Live", 1, forcedByPlayer ? "ForcedByPlayer" : "LosedPlaying",
                             "InGame");
    if (auto* hearts = HeartsManager::Instance()) hearts->LoseLive();
    if (auto* bridge = BridgeManager::Instance()) bridge->SetEarnedStars(false, 0, false);
    if (gameIsPause) {
        gameIsPause = false;
        isWinning = false;
    }
    SaveRecord();
    StartCoroutine(FadeAndLoad(GameMaster::MAIN_SCREEN_NAME));
}

void MenuManager::RestartGame() {
    if (leaving) return;
    auto* hearts = HeartsManager::Instance();
    // A restart gives this level's life up and starts a new level, which needs a life of its own:
    // without one the offer shows and the level under way goes on.
    if (hearts && !hearts->HasLifeToPlay(1)) {
        ShowPopup("outoflives");
        return;
    }
    leaving = true;
    if (hearts) hearts->LoseLive();
    if (auto* bridge = BridgeManager::Instance()) bridge->SetEarnedStars(false, 0, false);
    if (gameIsPause) {
        gameIsPause = false;
        isWinning = false;
    }
    // The new level's provisional life, as the play button takes it.
    if (hearts) hearts->LoseLiveTemp();
    StartCoroutine(FadeAndLoad(GameMaster::GAMEPLAY_SCREEN_NAME));
}

void MenuManager::RefillLivesAndRestart() {
    auto* hearts = HeartsManager::Instance();
    if (!hearts || leaving) return;
    if (!hearts->RefillForCoins("InGame")) {
        livesOffer = true;
        ShowPopup("shoppopup");
        return;
    }
    RestartGame();
}

engine::Routine MenuManager::FadeAndLoad(std::string scene) {
    SetActive(fadeOut, true);
    co_await WaitForSecondsRealtime{0.2f};
    StopLevelMusic();
    engine::SceneManager::LoadScene(scene);
}

void MenuManager::ButtonStatus(bool isActive, engine::GameObject* button) {
    if (!button) return;
    engine::Transform* t = button->transform();
    if (auto* off = t->GetChild(0)) off->gameObject()->SetActive(!isActive);
    if (auto* on = t->GetChild(1)) on->gameObject()->SetActive(isActive);
}

}  // namespace VornBase
