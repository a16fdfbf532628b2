/*
 * Runs a level's pause, win, loss, continue and exit paths and checks what each leaves behind in
 * the timer, the record, the lives, the bridge, the analytics events and the requested scene.
 * StartLevel comes first where a record and a provisional life matter, and Lose must come before a
 * paid continue, since it raises the game-over flag and opens the popup that is paid from. RunTo
 * counts from the latest Mark, so timed checks sit just before and just after the expected moment.
 * The pause flag is static and outlives any one menu, which is why tests set or check it directly.
 */
#include "game/levelflow/MenuManager.h"

#include "LevelFlowFixture.h"

using namespace engine;
using flowtest::LevelFlowTest;
using VornBase::MenuManager;

namespace {

using MenuManagerTest = LevelFlowTest;

TEST_F(MenuManagerTest, StartShowsTheLevelAndClearsThePause) {
    // Stands for a pause left over from an earlier level. The flag is static, so a new menu would
    // inherit it if the start did not reset it.
    MenuManager::gameIsPause = true;
    StartLevel(7, 200);
    EXPECT_EQ(refs.levelText->text, "7");
    EXPECT_FALSE(MenuManager::gameIsPause);
    EXPECT_FALSE(refs.blockPanel->activeSelf());
    EXPECT_EQ(refs.soundManager->CountPlaying("background_music_gameplay"), 1);
    EXPECT_TRUE(timer->timerIsRunning);
}

TEST_F(MenuManagerTest, PauseAndResumeDriveTheTimerAndThePopup) {
    StartLevel(3, 200);
    refs.pauseButton->Click();
    EXPECT_TRUE(MenuManager::gameIsPause);
    EXPECT_FALSE(timer->timerIsRunning);
    EXPECT_TRUE(IsOpen("pausepopup"));
    eng->StepSeconds(0.5);
    EXPECT_TRUE(Press("pausepopup/Panel/ResumeButton"));
    EXPECT_FALSE(MenuManager::gameIsPause);
    EXPECT_TRUE(timer->timerIsRunning);
    // The list is empty without a further step because a popup leaves it as its hide begins.
    EXPECT_TRUE(popups->activePopups.empty());

    // A booster out of stock pauses without the popup.
    menu->PauseGame(false);
    EXPECT_TRUE(MenuManager::gameIsPause);
    EXPECT_TRUE(popups->activePopups.empty());
}

TEST_F(MenuManagerTest, FinalTimeShowsTheSecondItIsIn) {
    struct Case { float t; const char* text; };
    // The whole seconds are cut off and one is added: 59.5 gives 59 + 1 = 60, shown as 01:00, and
    // 125.3 gives 126, shown as 02:06. Zero tells this apart from rounding up, which would give
    // 00:00 instead of 00:01.
    const Case cases[] = {{59.5f, "01:00"}, {125.3f, "02:06"}, {0.0f, "00:01"}, {58.99f, "00:59"}, {599.2f, "10:00"}};
    for (const auto& c : cases) EXPECT_EQ(MenuManager::FormatFinalTime(c.t), c.text) << c.t;
}

// A win records stars and the level once; a hammer counts from the rooms level on.
TEST_F(MenuManagerTest, SaveWinLevelRecordsTheWinOnce) {
    struct Case { int level, stars; bool hammer; int hammersAdded; };
    // Levels 19 and 20 sit on either side of the first level whose hammer counts. Level 21 without
    // a hammer shows that the level alone adds nothing.
    const Case cases[] = {{5, 2, false, 0}, {19, 3, true, 0}, {20, 1, true, 1}, {21, 3, false, 0}};
    for (const auto& c : cases) {
        Restart();
        StartLevel(c.level, 200);
        const auto before = save->dadesLocals;
        menu->SaveWinLevel(c.stars, c.hammer);
        menu->SaveWinLevel(c.stars, c.hammer);  // letters and combo levels may report again
        const auto& after = save->dadesLocals;
        EXPECT_EQ(after.totalStars, before.totalStars + c.stars) << c.level;
        // Counting the second call too would move level 5 on to 7 rather than 6, and add its 2
        // stars twice.
        EXPECT_EQ(after.actualLevel, c.level + 1) << c.level;
        EXPECT_EQ(after.totalHammers, before.totalHammers + c.hammersAdded) << c.level;
        EXPECT_EQ(after.goldCoins, before.goldCoins) << "a win gives no coins";
        EXPECT_TRUE(bridge->GetIfUserIsComingFromLevelPlay());
        EXPECT_EQ(bridge->GetEarnedStars(), c.stars);
        // The bridge passes on the hammer as reported, even at level 19, where the record's hammer
        // total does not grow.
        EXPECT_EQ(bridge->GetEarnedHammer(), c.hammer);
        // Saved: a fresh load reads the same record.
        VornBase::DataToSave* loaded = save->LoadGameLocally();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->actualLevel, c.level + 1);
    }
}

// The win sequence on the real clock: popup 1 s after the call, stars 0.35 s later, the pause
// set again 1.5 s after that.
TEST_F(MenuManagerTest, WinSequenceTimings) {
    for (int stars : {1, 2, 3}) {
        Restart();
        StartLevel(4, 200);
        // A value with a known text: the final time must read 01:00 as soon as the win is called,
        // long before the popup shows it.
        timer->timeRemaining = 59.5f;
        Mark();
        menu->WinScreen(stars);
        EXPECT_TRUE(menu->isWinning);
        EXPECT_TRUE(MenuManager::gameIsPause);
        EXPECT_FALSE(timer->timerIsRunning);
        EXPECT_TRUE(refs.blockPanel->activeSelf());
        EXPECT_EQ(menu->finalTimeText->text, "01:00");
        menu->WinScreen(stars);  // ignored while winning

        // Each step is checked 0.02 s before and after its time: the popup at 1.0 s, the stars at
        // 1.0 + 0.35 = 1.35 s, the pause at 1.35 + 1.5 = 2.85 s.
        RunTo(0.98);
        EXPECT_FALSE(IsOpen("winpopup"));
        RunTo(1.02);
        EXPECT_TRUE(IsOpen("winpopup"));
        EXPECT_EQ(popups->activePopups.size(), 1u);
        EXPECT_TRUE(refs.blockPanel->activeSelf());
        RunTo(1.33);
        // The block panel stays up through the popup's opening and goes down only when the stars
        // appear, so no button can be pressed before the result is shown.
        EXPECT_TRUE(refs.blockPanel->activeSelf());
        EXPECT_FALSE(menu->stars[0]->activeSelf());
        RunTo(1.37);
        EXPECT_FALSE(refs.blockPanel->activeSelf());
        // Stars light from the left: with 2 earned, indexes 0 and 1 are on and 2 is off.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(menu->stars[size_t(i)]->activeSelf(), i < stars) << stars;
        MenuManager::gameIsPause = false;  // to see the last step set it again
        RunTo(2.83);
        EXPECT_FALSE(MenuManager::gameIsPause);
        RunTo(2.87);
        EXPECT_TRUE(MenuManager::gameIsPause);
    }
}

TEST_F(MenuManagerTest, GoingHomeAfterAWinKeepsTheLife) {
    StartLevel(4, 200);
    menu->SaveWinLevel(3, false);
    menu->WinScreen(3);
    // Three seconds is past the last step at 2.85 s, so the win sequence has ended before the
    // button is pressed.
    eng->StepSeconds(3);
    Mark();
    EXPECT_TRUE(Press("winpopup/Panel/HomeButton"));
    EXPECT_EQ(refs.soundManager->CountPlaying("background_music_gameplay"), 0);
    // The provisional loss is dropped, not applied, so the real count is still 5 below.
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLivesTemp"));
    EXPECT_FALSE(refs.fadeOut->activeSelf());  // no fade on this path
    // This path waits 0.5 s before it asks for the menu, where leaving an unfinished level takes
    // 0.2 s.
    EXPECT_NEAR(RunUntilLoadRequested(), 0.5, 0.017);
    EXPECT_EQ(SceneManager::PendingSceneName(), "1-MainScene");
    EXPECT_FALSE(menu->isWinning);
    EXPECT_EQ(hearts->currentLives, 5);
    EXPECT_TRUE(Events().empty());
}

// Every way out of an unfinished level costs the provisional life, once.
TEST_F(MenuManagerTest, LeavingAndRestartingCostOneLife) {
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* scene;
        std::vector<std::string> events;
    };
    // The lambdas read refs when they run, not when this table is built, so each one acts on the
    // menu of its own round, after Restart.
    const std::vector<Case> cases = {
        {"restart", [this] { refs.menuManager->RestartGame(); }, "2-GameLevel", {}},
        {"confirmed leave",
         [this] {
             refs.pauseButton->Click();
             refs.menuManager->AreYouSure();
             EXPECT_TRUE(IsOpen("areyousurepopup"));
             refs.menuManager->ReturnToMainMenu(true);
         },
         "1-MainScene",
         {"Fail normal forcedByPlayer", "Sink Live 1 ForcedByPlayer InGame"}},
        {"lost", [this] { refs.menuManager->ReturnToMainMenu(false); }, "1-MainScene",
         {"Fail normal losedPlaying", "Sink Live 1 LosedPlaying InGame"}},
        {"double press", [this] {
             // Only the first of the three calls counts. The later ones change neither the scene
             // nor the events, and take no second life.
             refs.menuManager->ReturnToMainMenu(false);
             refs.menuManager->ReturnToMainMenu(true);
             refs.menuManager->RestartGame();
         },
         "1-MainScene", {"Fail normal losedPlaying", "Sink Live 1 LosedPlaying InGame"}},
    };
    for (const auto& c : cases) {
        Restart();
        StartLevel(6, 200);
        // An unfinished level must not arrive in the menu as a win, so each way out has to clear
        // these values.
        bridge->SetEarnedStars(true, 3, true);  // left over from an earlier win
        Mark();
        c.act();
        // The life that StartLevel took provisionally becomes a real loss here: 5 becomes 4.
        EXPECT_EQ(hearts->currentLives, 4) << c.name;
        // A restart's new level takes its own life provisionally, as the play button does.
        const bool restart = c.scene == std::string("2-GameLevel");
        // The default of -1 stands for a missing key. After a restart 4 real lives remain, and the
        // new level's provisional life leaves 3.
        EXPECT_EQ(PlayerPrefs::GetInt("CurrentLivesTemp", -1), restart ? 3 : -1) << c.name;
        EXPECT_FALSE(bridge->GetIfUserIsComingFromLevelPlay()) << c.name;
        EXPECT_EQ(bridge->GetEarnedStars(), 0) << c.name;
        EXPECT_FALSE(MenuManager::gameIsPause) << c.name;
        EXPECT_TRUE(refs.fadeOut->activeSelf()) << c.name;
        // The music plays on through the fade and stops only by the time the scene is requested.
        EXPECT_EQ(refs.soundManager->CountPlaying("background_music_gameplay"), 1) << c.name;
        EXPECT_NEAR(RunUntilLoadRequested(), 0.2, 0.017) << c.name;
        EXPECT_EQ(SceneManager::PendingSceneName(), c.scene) << c.name;
        EXPECT_EQ(refs.soundManager->CountPlaying("background_music_gameplay"), 0) << c.name;
        EXPECT_EQ(Events(), c.events) << c.name;
    }
}

// One price for both kinds of continue; too few coins open the shop and take nothing.
TEST_F(MenuManagerTest, ContinuePrices) {
    struct Case { int coins; bool fullBar; bool bought; };
    // 99 and 100 coins test the edge of the price for each kind of loss, and 250 shows that only
    // 100 is taken, leaving 150.
    const Case cases[] = {{99, true, false}, {100, true, true}, {250, true, true},
                          {99, false, false}, {100, false, true}, {250, false, true}};
    for (const auto& c : cases) {
        Restart();
        StartLevel(8, c.coins);
        Lose(c.fullBar);
        const std::string lose = c.fullBar ? "losepopupfullbar" : "losepopupnotime";
        EXPECT_TRUE(IsOpen(lose));
        EXPECT_TRUE(Press(lose + "/Panel/PayButton"));
        EXPECT_FALSE(IsOpen(lose)) << "the pay button hides its popup";
        EXPECT_EQ(save->dadesLocals.goldCoins, c.bought ? c.coins - 100 : c.coins) << c.coins;
        EXPECT_EQ(IsOpen("shoppopup"), !c.bought) << c.coins;
        // These two flags remember which lose popup led to the shop, so that closing the shop can
        // bring it back. A purchase leaves both unset.
        EXPECT_EQ(menu->barFull, !c.bought && c.fullBar);
        EXPECT_EQ(menu->timeOut, !c.bought && !c.fullBar);
        std::vector<std::string> events;
        if (c.bought) {
            events = {c.fullBar ? "Undefined normal PayForFullBar" : "Undefined normal PayForTime",
                      std::string("Sink Coin 100 ") + (c.fullBar ? "FullBarCoins" : "TimeCoins") + " InGame"};
            EXPECT_EQ(save->LoadGameLocally()->goldCoins, c.coins - 100) << "saved";
        }
        EXPECT_EQ(Events(), events) << c.coins;
        // Paying does not revive the level at once: the flag stays up until the continue's short
        // wait is over.
        EXPECT_TRUE(gm->gameOver);
    }
}

// The continue takes 0.3 s of real time, then play goes on with the bar emptied (full bar) or the
// clock set to 60 s (time-out).
TEST_F(MenuManagerTest, ContinueRoutines) {
    struct Case { bool fullBar; float before; float after; size_t barAfter; };
    // A full-bar continue raises the clock to at least 30 s: 12 becomes 30, while 45 and 30 stay.
    // A time-out continue sets 60 whatever was left, even 25, and keeps both tiles in the bar.
    const Case cases[] = {{true, 12, 30, 0}, {true, 45, 45, 0}, {true, 30, 30, 0}, {false, 0, 60, 2}, {false, 25, 60, 2}};
    for (const auto& c : cases) {
        Restart();
        StartLevel(8, 300);
        auto* a = GameObject::Create("a");
        auto* b = GameObject::Create("b");
        gm->tileBar = {a, b};
        timer->timeRemaining = c.before;
        Lose(c.fullBar);
        Mark();
        menu->ButtonPay(c.fullBar);
        menu->ButtonPay(c.fullBar);  // a second tap while the first continue runs charges nothing
        // One charge only: 300 - 100 = 200, where a second would leave 100.
        EXPECT_EQ(save->dadesLocals.goldCoins, 200);
        // The wait ends at 0.3 s. Just before that the level is still over and the clock stands
        // still.
        RunTo(0.28);
        EXPECT_TRUE(gm->gameOver);
        EXPECT_FALSE(timer->timerIsRunning);
        RunTo(0.32);
        EXPECT_FALSE(gm->gameOver);
        EXPECT_TRUE(timer->timerIsRunning);
        EXPECT_FLOAT_EQ(timer->timeRemaining, c.after) << c.before;
        EXPECT_EQ(gm->tileBar.size(), c.barAfter);
        EXPECT_FALSE(MenuManager::gameIsPause);
    }
}

TEST_F(MenuManagerTest, ClosingTheShopReturnsToTheLosePopupOrResumes) {
    StartLevel(8, 50);
    Lose(true);
    // 50 coins are below the price of 100, so this press opens the shop and remembers the full
    // bar.
    Press("losepopupfullbar/Panel/PayButton");
    eng->StepSeconds(0.5);
    ASSERT_TRUE(IsOpen("shoppopup"));
    EXPECT_TRUE(Press("shoppopup/Panel/CloseButton"));
    EXPECT_TRUE(IsOpen("losepopupfullbar"));
    EXPECT_FALSE(IsOpen("shoppopup"));
    // The flag is used up by the return. If it stayed set, a later visit to the shop would lead
    // back to this popup again.
    EXPECT_FALSE(menu->barFull);

    // From a booster offer: the shop closes, the offer closes, the level runs again.
    Restart();
    StartLevel(8, 50);
    // The offer pauses without the pause popup, and no loss is pending. Closing the shop therefore
    // has no lose popup to go back to and must end the pause itself.
    menu->PauseGame(false);
    popups->Show("imanpopup");
    popups->Show("shoppopup");
    eng->StepSeconds(0.5);
    Press("shoppopup/Panel/CloseButton");
    EXPECT_TRUE(popups->activePopups.empty());
    EXPECT_FALSE(MenuManager::gameIsPause);
    EXPECT_TRUE(timer->timerIsRunning);
}

TEST_F(MenuManagerTest, HammerLineOnTheLosePopups) {
    StartLevel(22, 200);
    // Taken before any call, as the reference for the shift below.
    const float x0 = menu->ObjectsYouLose.at(0)->anchoredPosition.x;
    menu->ActivateLoseBoxInfo();  // no hammer yet
    for (auto& img : menu->hammerImg) EXPECT_FALSE(img->activeSelf());
    gm->hammerFounded = true;
    menu->ActivateLoseBoxInfo();
    // A repeated call must not shift the lines again: they end 65 units to the left of the start,
    // not 130.
    menu->ActivateLoseBoxInfo();
    ASSERT_EQ(menu->hammerImg.size(), 2u);
    for (auto& img : menu->hammerImg) EXPECT_TRUE(img->activeSelf());
    for (auto& line : menu->ObjectsYouLose) EXPECT_FLOAT_EQ(line->anchoredPosition.x, x0 - 65.0f);
}

TEST_F(MenuManagerTest, ButtonStatusShowsTheMatchingChild) {
    auto* button = GameObject::Create("b");
    // The child for the off state is created first and the one for the on state second, and
    // exactly one of them may be visible after each call.
    auto* off = GameObject::Create("off", button->transform());
    auto* on = GameObject::Create("on", button->transform());
    menu->ButtonStatus(true, button);
    EXPECT_FALSE(off->activeSelf());
    EXPECT_TRUE(on->activeSelf());
    menu->ButtonStatus(false, button);
    EXPECT_TRUE(off->activeSelf());
    EXPECT_FALSE(on->activeSelf());
    menu->ButtonStatus(true, nullptr);  // no button: nothing
}

TEST_F(MenuManagerTest, SettingsSwitchesFlipTheStoredPreferences) {
    StartLevel(3, 200);
    refs.pauseButton->Click();
    Press("pausepopup/Panel/SettingsButton");
    ASSERT_TRUE(IsOpen("settingspopup"));
    auto* musicButton = popups->transform()->Find("settingspopup/Panel/MusicButton");
    ASSERT_TRUE(musicButton);
    // The music starts switched on, so the one press below must turn it off.
    EXPECT_TRUE(musicButton->Find("On")->gameObject()->activeSelf());
    Press("settingspopup/Panel/MusicButton");
    EXPECT_EQ(PlayerPrefs::GetInt("music"), 0);
    EXPECT_FALSE(musicButton->Find("On")->gameObject()->activeSelf());
    // The switch acts on the track already playing, not just on the stored preference.
    EXPECT_EQ(refs.soundManager->CountPlaying("background_music_gameplay"), 0);
    Press("settingspopup/Panel/SoundButton");
    EXPECT_EQ(PlayerPrefs::GetInt("sound"), 0);
}

}  // namespace
