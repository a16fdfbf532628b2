// The countdown, its display and stars, freezes, the time-out; the lose-popup ring; combo levels.
#include "LevelPlayFixture.h"
#include "engine/ui/UI.h"
#include "game/boosters/TutorialsMngGameplay.h"
#include "game/levelflow/GameOverTimer.h"
#include "game/levelplay/ComboBarController.h"
#include "game/levelflow/TimerRingController.h"
#include "game/ui/PopupManager.h"

using namespace leveltest;
using engine::GameObject;
using VornBase::Timer;

TEST(TimerDisplay, ShowsTheSecondTheCountdownIsIn) {
    const std::pair<float, const char*> cases[] = {
        {120.0f, "2:01"}, {119.99f, "2:00"}, {59.3f, "1:00"}, {58.9f, "0:59"}, {0.2f, "0:01"},
        {0.0f, "0:01"},   {-0.01f, "0:00"},  {600.5f, "10:01"}, {65.0f, "1:06"},
    };
    for (auto [t, text] : cases) EXPECT_EQ(Timer::FormatTime(t), text) << t;
}

TEST(TimerStars, ThresholdsCompareAsFloats) {
    Level L;
    L.secondsFor3Stars = 40;
    L.seconsFor2Stars = 20;
    const std::pair<float, int> cases[] = {{45.5f, 3}, {40.0f, 3}, {39.9f, 2}, {20.0f, 2}, {19.9f, 1}, {0.0f, 1}};
    for (auto [t, stars] : cases) EXPECT_EQ(GameManager::StarsFor(t, L), stars) << t;
}

TEST_F(LevelPlayTest, CountdownStartsFromTheLevelTime) {
    Build(Normal({{"apple", 1}}, {{"marble", 1}}, 120));
    // Set-up showed 2:01; the first frame of counting already shows 2:00.
    EXPECT_EQ(gm->timer->timeText->text, "2:00");
    EXPECT_TRUE(gm->timer->timerIsRunning);
    Wait(1.0);
    EXPECT_NEAR(gm->timer->timeRemaining, 120 - 1 - 1.0f / 60, 1e-3);
}

TEST_F(LevelPlayTest, CountdownStandsStillDuringATutorial) {
    Build(Normal({{"apple", 1}}, {{"marble", 1}}, 120));
    gm->tutorialsMng->tutorialActive = true;
    float t = gm->timer->timeRemaining;
    Wait(3);
    EXPECT_EQ(gm->timer->timeRemaining, t);
    gm->tutorialsMng->tutorialActive = false;
    Wait(1);
    EXPECT_LT(gm->timer->timeRemaining, t);
}

// A 10 s freeze started 2 s before a 20 s pause has run out when play resumes.
TEST_F(LevelPlayTest, FreezeRunsOutDuringAPause) {
    Build(Normal({{"apple", 1}}, {{"marble", 1}}, 120));
    gm->clockPowerup = true;
    gm->clockPowerupTimeRemaining = 10;
    float t = gm->timer->timeRemaining;
    Wait(2);
    EXPECT_TRUE(gm->clockPowerup);
    auto* menu = VornBase::MenuManager::instance.get();
    menu->PauseGame(false);
    Wait(20);
    EXPECT_FALSE(gm->clockPowerup);
    EXPECT_EQ(gm->timer->timeRemaining, t);
    menu->ResumeGame();
    Wait(1);
    EXPECT_NEAR(gm->timer->timeRemaining, t - 1, 0.05);
}

TEST_F(LevelPlayTest, TimeOutLosesAndShowsTheNoTimePopup) {
    Build(Normal({{"apple", 1}}, {{"marble", 1}}, 1));
    Wait(0.9);
    EXPECT_FALSE(gm->gameOver);
    Wait(0.2);
    EXPECT_TRUE(gm->gameOver);
    EXPECT_TRUE(Logged("Time has run out!"));
    EXPECT_EQ(gm->timer->timeRemaining, 0);
    EXPECT_EQ(gm->timer->timeText->text, "0:00");
    Wait(0.25);
    EXPECT_EQ(refs.flow.popupManager->TopPopupId(), "losepopupnotime");
}

// A full bar and a time-out in one frame start one lose popup only.
TEST_F(LevelPlayTest, FullBarAndTimeOutInOneFrameShowOnePopup) {
    Build(Normal({{"apple", 1}}, {{"marble", 2}, {"gift", 2}, {"crate", 2}, {"die", 2}}, 60));
    Settle();
    for (const char* n : {"marble", "marble", "gift", "gift", "crate", "crate"}) Pick(n);
    gm->timer->timeRemaining = 0;
    Pick("die");
    Wait(0.5);
    EXPECT_EQ(refs.flow.popupManager->activePopups.size(), 1u);
    EXPECT_EQ(refs.flow.popupManager->TopPopupId(), "losepopupfullbar");
    EXPECT_FALSE(Logged("Time has run out!"));
}

TEST_F(LevelPlayTest, RingEmptiesOverTheLosePopupCountdown) {
    engine::Image* ring;
    VornBase::TimerRingController* ctl;
    {
        engine::BuildScope scope;
        GameObject* go = GameObject::Create("LoseCountdown");
        auto* over = go->AddComponent<VornBase::GameOverTimer>();
        over->ringTime = 4;
        ring = engine::CreateUIObject("Ring", go->transform())->AddComponent<engine::Image>();
        ring->fillAmount = 0.3f;
        ctl = go->AddComponent<VornBase::TimerRingController>();
        ctl->filledRingTimer = ring;
    }
    eng->Step();
    EXPECT_EQ(ctl->speed, 4.0f);
    EXPECT_NEAR(ring->fillAmount, 1 - 1.0f / 240, 1e-4);
    Wait(2);
    EXPECT_NEAR(ring->fillAmount, 0.5f, 0.01f);
    Wait(2.1);
    EXPECT_EQ(ring->fillAmount, 0);
    EXPECT_FALSE(ring->gameObject()->activeSelf());
}

// ---- combo levels ----

namespace {

Level Combo(int triples = 2) {
    Level L = Normal({}, {{"marble", triples}, {"gift", triples}, {"crate", triples}}, 120, 80, 40);
    L.levelType = Level::LevelType::combo;
    return L;
}

}  // namespace

// Each merge raises the counter and, from the second merge of a chain, refills the combo bar,
// which empties in 4 s and ends the combo.
TEST_F(LevelPlayTest, MergesInAComboLevelBuildACombo) {
    Build(Combo(), 864, 1920);
    Settle();
    auto* bar = gm->comboBarController.get();
    EXPECT_EQ(bar->speed, 4.0f);
    for (int k = 0; k < 3; ++k) Pick("marble");
    Wait(0.45);
    EXPECT_EQ(gm->comboCounter, 1);
    EXPECT_EQ(bar->filledComboBar->fillAmount, 0);
    EXPECT_FALSE(bar->comboText->gameObject()->activeSelf());
    for (int k = 0; k < 3; ++k) Pick("gift");
    Wait(0.45);
    EXPECT_EQ(gm->comboCounter, 2);
    EXPECT_TRUE(bar->comboText->gameObject()->activeSelf());
    EXPECT_EQ(bar->comboText->text, "Combo x2");
    EXPECT_GT(bar->filledComboBar->fillAmount, 0.85f);
    EXPECT_TRUE(gm->comboAnim->GetBool("hit"));
    for (int k = 0; k < 3; ++k) Pick("crate");
    Wait(0.45);
    EXPECT_EQ(gm->comboCounter, 3);
    EXPECT_EQ(bar->comboText->text, "Combo x3");
    Wait(4);
    EXPECT_EQ(gm->comboCounter, 0);
    EXPECT_EQ(bar->filledComboBar->fillAmount, 0);
    EXPECT_FALSE(bar->comboText->gameObject()->activeSelf());
    EXPECT_FALSE(gm->comboAnim->GetBool("hit"));
}

TEST_F(LevelPlayTest, LoneMergeExpiresAfterTheComboWindow) {
    Build(Combo(), 864, 1920);
    Settle();
    for (int k = 0; k < 3; ++k) Pick("marble");
    Wait(4.5);
    for (int k = 0; k < 3; ++k) Pick("gift");
    Wait(0.45);
    EXPECT_EQ(gm->comboCounter, 1);
}

TEST_F(LevelPlayTest, EmptyComboBarResetsTheCounterInTheSameFrame) {
    Build(Combo(), 864, 1920);
    gm->comboCounter = 3;
    gm->comboBarController->filledComboBar->fillAmount = 0;
    eng->Step();
    EXPECT_EQ(gm->comboCounter, 0);
    EXPECT_FALSE(gm->comboBarController->comboText->gameObject()->activeSelf());
}

// A merge at combo 3 sends three stars with flight times 0.3, 0.32 and 0.34 s; the next merge flies
// every star made so far. Each star earned is a point.
TEST_F(LevelPlayTest, ComboStarsFlyToThePointsPanel) {
    Build(Combo(), 864, 1920);
    Settle();
    gm->comboCounter = 2;
    gm->comboBarController->Refill();
    for (int k = 0; k < 3; ++k) Pick("marble");
    Wait(0.42);
    ASSERT_EQ(gm->listStar.size(), 3u);
    EXPECT_EQ(gm->starImage.get(), gm->listStar.back().get());
    Wait(0.12);
    EXPECT_NEAR(gm->starFlyingSpeed, 0.36f, 1e-5);
    for (auto& s : gm->listStar) EXPECT_TRUE(s->gameObject()->activeSelf());
    Wait(0.4);
    for (auto& s : gm->listStar) EXPECT_FALSE(s->gameObject()->activeSelf());
    EXPECT_EQ(gm->collectedPoint, 3);
    EXPECT_EQ(gm->inGamePoint->text, "3");
    for (int k = 0; k < 3; ++k) Pick("gift");
    Wait(0.55);
    EXPECT_EQ(gm->listStar.size(), 7u);
    for (auto& s : gm->listStar) EXPECT_TRUE(s->gameObject()->activeSelf());
    EXPECT_NEAR(gm->starFlyingSpeed, 0.44f, 1e-5);
    // Stars that fly again are not counted again.
    Wait(0.5);
    EXPECT_EQ(gm->collectedPoint, 7);
}

// A combo level is won when the play area is empty, and recorded like any win.
TEST_F(LevelPlayTest, ComboLevelIsWonWhenThePlayAreaIsEmpty) {
    Record(12);
    Level L = Combo(1);
    L.levelItemGroups.resize(1);
    Build(L, 864, 1920);  // no extra triples on this screen: three items
    Settle();
    ASSERT_EQ(gm->itemsInCurrentLevel.size(), 3u);
    for (int k = 0; k < 3; ++k) Pick("marble");
    Wait(0.5);
    EXPECT_TRUE(VornBase::MenuManager::instance->isWinning);
    EXPECT_EQ(save->dadesLocals.actualLevel, 13);
    EXPECT_TRUE(HasEvent("Complete", "combo", "11"));
}

// The hammer may be the last item left: collecting it empties the play area and wins, though no
// merge follows.
TEST_F(LevelPlayTest, HammerPickedLastWinsAComboLevel) {
    Record(21);
    Level L = Combo(1);
    L.levelItemGroups.resize(1);
    Build(L, 864, 1920);  // three marbles and, from level 20 on, the hammer
    Settle();
    ASSERT_EQ(gm->itemsInCurrentLevel.size(), 4u);
    for (int k = 0; k < 3; ++k) Pick("marble");
    Wait(0.5);
    ASSERT_EQ(gm->itemsInCurrentLevel.size(), 1u);
    GameObject* hammer = gm->itemsInCurrentLevel[0].raw();
    ASSERT_TRUE(hammer->CompareTag("Hammer"));
    EXPECT_FALSE(VornBase::MenuManager::instance->isWinning);
    Tap(hammer);
    EXPECT_FALSE(gm->saved);  // the win test waits for the hammer to be collected
    Wait(0.32);
    EXPECT_TRUE(gm->saved);
    EXPECT_TRUE(VornBase::MenuManager::instance->isWinning);
    EXPECT_EQ(save->dadesLocals.actualLevel, 22);
    EXPECT_EQ(save->dadesLocals.totalHammers, 1);
    EXPECT_TRUE(HasEvent("Complete", "combo", "20"));
}
