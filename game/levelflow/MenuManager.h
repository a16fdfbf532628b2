#pragma once
// The course of one level: pause and resume, the win sequence, the lose popups and the paid
// continue, and the ways out of the level with their life accounting.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/ui/UI.h"
#include "game/levelplay/LevelFlow.h"
#include "game/levelplay/LevelSession.h"

namespace VornBase {

class Timer;

class MenuManager : public LevelFlow {
public:
    static inline SessionInstance<MenuManager, LevelFlow, &LevelSession::menuManager> instance;
    // Outlives the scene; every level scene clears it at its start.
    static inline SessionValue<bool, &LevelSession::gameIsPause> gameIsPause;

    engine::Ref<Timer> timer;
    bool isWinning = false;
    std::vector<engine::Ref<engine::GameObject>> stars;
    engine::Ref<engine::GameObject> blockPanel;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> finalTimeText;
    engine::Ref<engine::Text> console;
    engine::Ref<engine::GameObject> fadeIn;
    engine::Ref<engine::GameObject> fadeOut;
    std::vector<engine::Ref<engine::RectTransform>> ObjectsYouLose;
    std::vector<engine::Ref<engine::GameObject>> hammerImg;
    bool barFull = false;
    bool timeOut = false;
    // The shop popup was opened from the "outoflives" offer.
    bool livesOffer = false;
    // The countdown to the next life on the "outoflives" offer.
    engine::Ref<engine::Text> nextLifeText;

    static constexpr float HAMMER_LINE_SHIFT = 32.5f;
    static constexpr float FULLBAR_CONTINUE_MIN_TIME = 30.0f;
    static constexpr float TIMEOUT_CONTINUE_TIME = 60.0f;

    void Awake() override;
    void Start() override;

    void PauseGame(bool showPausePopup) override;
    void ResumeGame() override;
    void AreYouSure();
    void OpenSettings();
    void RestartGame();
    void ReturnToMainMenu(bool forcedByPlayer);
    void GoHomeAfterWin();
    void GoHome();
    // Safe to call more than once per level: only the first call records the win.
    void SaveWinLevel(int _stars, bool _hammerFounded) override;
    void WinScreen(int _stars) override;
    void GameOverScreen(bool fullBar) override;
    void ActivateLoseBoxInfo() override;
    void ButtonPay(bool fullBar);
    void CloseShop();
    // Refill button of the "outoflives" offer: five lives for coins, then the restart goes ahead;
    // with too few coins the shop opens.
    void RefillLivesAndRestart();
    void ButtonStatus(bool isActive, engine::GameObject* button);

    // "mm:ss" of t + 1 seconds, as the win popup shows the time left.
    static std::string FormatFinalTime(float timeRemaining);

    // The level is on its way out (restart, leave, home): further exits are ignored.
    bool IsLeaving() const { return leaving; }
    bool IsContinuing() const { return continuing; }
    bool WinRecorded() const { return winRecorded; }

    std::string TypeName() const override { return "VornBase.MenuManager"; }

private:
    engine::Routine WinSequence(int _stars);
    engine::Routine LeaveAfterWin();
    engine::Routine FadeAndLoad(std::string scene);
    engine::Routine FullBarContinue();
    engine::Routine TimeOutContinue();
    void SaveRecord();

    bool leaving = false;
    bool continuing = false;
    bool winRecorded = false;
};

}  // namespace VornBase
