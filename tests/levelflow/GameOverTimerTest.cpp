#include "game/levelflow/GameOverTimer.h"

#include "LevelFlowFixture.h"

using namespace engine;
using flowtest::LevelFlowTest;
using VornBase::GameOverTimer;

namespace {

using GameOverTimerTest = LevelFlowTest;

TEST_F(GameOverTimerTest, ShowsWholeSecondsLeft) {
    struct Case { float t; const char* text; };
    const Case cases[] = {{9.99f, "10"}, {9.0f, "10"}, {8.99f, "09"}, {0.01f, "01"}, {-0.01f, "00"}, {59.5f, "00"}};
    for (const auto& c : cases) EXPECT_EQ(GameOverTimer::FormatRingTime(c.t), c.text) << c.t;
}

// Ten seconds on the full-bar popup, then two more of game time, and the level is left as lost.
TEST_F(GameOverTimerTest, RunningOutLeavesTheLevelAsLost) {
    StartLevel(5, 0);
    GameOverTimer* countdown = refs.fullBarTimer;
    ASSERT_FLOAT_EQ(countdown->ringTime, 10);
    Lose(true);
    Mark();
    eng->Step();
    EXPECT_TRUE(countdown->ringtimerIsRunning);
    EXPECT_EQ(countdown->timeText->text, "10");
    RunTo(5.0);
    EXPECT_EQ(countdown->timeText->text, "05");
    RunTo(10.0 + 2.0 / 60);
    EXPECT_TRUE(Logged("info: Time has run out!"));
    EXPECT_FALSE(countdown->ringtimerIsRunning);
    EXPECT_EQ(hearts->currentLives, 5);
    const double left = RunUntilLoadRequested(20);
    // 2 s after the countdown gave up, then the 0.2 s fade.
    EXPECT_NEAR(left, 12.2, 0.05);
    EXPECT_EQ(SceneManager::PendingSceneName(), "1-MainScene");
    EXPECT_EQ(hearts->currentLives, 4);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Fail normal losedPlaying", "Sink Live 1 LosedPlaying InGame"}));
}

// The countdown runs only while its popup shows and is never reset: a second loss of the same
// kind goes on where the first stopped.
TEST_F(GameOverTimerTest, ASecondLossContinuesTheCountdown) {
    StartLevel(5, 500);
    GameOverTimer* countdown = refs.noTimeTimer;
    Lose(false);
    Mark();
    RunTo(4.0);
    Press("losepopupnotime/Panel/PayButton");
    eng->StepSeconds(1.0);  // the popup has faded out
    EXPECT_FALSE(countdown->gameObject()->activeInHierarchy());
    const float stopped = countdown->ringTime;
    EXPECT_NEAR(stopped, 10 - 4 - 0.3, 0.05);  // it runs on during the 0.3 s fade
    eng->StepSeconds(30);
    EXPECT_FLOAT_EQ(countdown->ringTime, stopped);
    EXPECT_FALSE(gm->gameOver);

    Lose(false);
    eng->Step();
    EXPECT_LT(countdown->ringTime, stopped);
    EXPECT_GT(countdown->ringTime, stopped - 0.05f);
    EXPECT_EQ(countdown->timeText->text, GameOverTimer::FormatRingTime(countdown->ringTime));
}

// Running out and a give-up press in the 2 s before leaving take one life, not two.
TEST_F(GameOverTimerTest, GiveUpDuringTheLastSecondsCostsOneLife) {
    StartLevel(5, 0);
    refs.fullBarTimer->ringTime = 0.5f;
    Lose(true);
    eng->StepSeconds(1.0);
    EXPECT_TRUE(Press("losepopupfullbar/Panel/GiveUpButton"));
    eng->StepSeconds(3.0);
    EXPECT_EQ(hearts->currentLives, 4);
    EXPECT_EQ(Events().size(), 2u);
}

}  // namespace
