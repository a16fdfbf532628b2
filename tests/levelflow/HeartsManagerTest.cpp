#include "game/meta/HeartsManager.h"

#include "FlowFixture.h"
#include "engine/ui/UI.h"

using namespace engine;
using flowtest::NOON;
using VornBase::HeartsManager;

namespace {

constexpr int64_t MIN = 60;

class HeartsManagerTest : public flowtest::FlowTest {
protected:
    // A process start: the manager reads what the preferences file holds.
    HeartsManager* Launch() {
        eng.reset();
        PlayerPrefs::Reload();
        eng = std::make_unique<Engine>();
        BuildScope scope;
        return hearts = GameObject::Create("HeartsManager")->AddComponent<HeartsManager>();
    }
    // What the main menu does at its start.
    void MainMenu() {
        timeText = GameObject::Create("timeForNextHeartText")->AddComponent<Text>();
        livesText = GameObject::Create("heartLivesNum")->AddComponent<Text>();
        hearts->timeForNextHeartText = timeText;
        hearts->heartLivesNum = livesText;
        hearts->LoadLastTimeHeartLost();
        hearts->CalculateNextHeartTime();
    }
    void At(int64_t t) { WallClock::Set(t); }
    static int Stored(const std::string& key) { return PlayerPrefs::HasKey(key) ? PlayerPrefs::GetInt(key) : -1; }

    HeartsManager* hearts = nullptr;
    Text* timeText = nullptr;
    Text* livesText = nullptr;
};

TEST_F(HeartsManagerTest, FirstStartIsFull) {
    Launch();
    MainMenu();
    EXPECT_EQ(hearts->currentLives, 5);
    EXPECT_EQ(timeText->text, "FULL");
    EXPECT_EQ(livesText->text, "5");
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLives"));
    EXPECT_FALSE(PlayerPrefs::HasKey("HoraGuardadaUltimCorPerdut"));
}

// 5 lives, play at 12:00, lost at 12:05: 4 lives and the next at 12:35; just after 12:35 the
// per-frame step brings the fifth back and the lives are full again.
TEST_F(HeartsManagerTest, WorkedExampleLostLevelComesBackAfterThirtyMinutes) {
    Launch();
    MainMenu();
    hearts->LoseLiveTemp();
    EXPECT_EQ(Stored("CurrentLivesTemp"), 4);
    EXPECT_EQ(Stored("HoraGuardadaUltimCorPerdutTemp"), NOON + 30 * MIN);
    EXPECT_EQ(hearts->currentLives, 5);

    At(NOON + 5 * MIN);
    hearts->LoseLive();
    EXPECT_EQ(hearts->currentLives, 4);
    EXPECT_EQ(Stored("CurrentLives"), 4);
    EXPECT_EQ(Stored("HoraGuardadaUltimCorPerdut"), NOON + 35 * MIN);
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLivesTemp"));
    EXPECT_FALSE(PlayerPrefs::HasKey("HoraGuardadaUltimCorPerdutTemp"));

    At(NOON + 10 * MIN);
    eng->Step();
    EXPECT_EQ(timeText->text, "25:00");
    At(NOON + 35 * MIN);
    eng->Step();
    EXPECT_EQ(hearts->currentLives, 4);  // not yet later than 12:35
    At(NOON + 35 * MIN + 1);
    eng->Step();
    EXPECT_EQ(hearts->currentLives, 5);
    EXPECT_EQ(timeText->text, "FULL");
    EXPECT_EQ(livesText->text, "5");
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLives"));
    EXPECT_FALSE(PlayerPrefs::HasKey("HoraGuardadaUltimCorPerdut"));
}

// 1 life, the next due at 12:35, the game closed until 13:10: two periods have passed since 12:05.
TEST_F(HeartsManagerTest, WorkedExampleClosedGameRegenerates) {
    PlayerPrefs::SetInt("CurrentLives", 1);
    PlayerPrefs::SetInt("HoraGuardadaUltimCorPerdut", int(NOON + 35 * MIN));
    PlayerPrefs::Save();
    At(NOON + 70 * MIN);
    Launch();
    EXPECT_EQ(hearts->currentLives, 1);
    MainMenu();
    EXPECT_EQ(hearts->currentLives, 3);
    EXPECT_EQ(hearts->horaProximCor, NOON + 95 * MIN);
    EXPECT_EQ(Stored("HoraGuardadaUltimCorPerdut"), NOON + 95 * MIN);
    EXPECT_EQ(Stored("CurrentLives"), 3);
    eng->Step();
    EXPECT_EQ(timeText->text, "25:00");
}

// Lives and next-life time after the main menu starts, for a period that began at 12:00 with 2
// lives, by how long the game was away.
TEST_F(HeartsManagerTest, RegenerationCountsWholePeriodsOnly) {
    struct Case { int64_t away; int lives; int64_t next; };
    const Case cases[] = {
        {1799, 2, NOON + 30 * MIN},
        {1800, 3, NOON + 60 * MIN},
        {3 * 1800 - 1, 4, NOON + 90 * MIN},
        {3 * 1800, 5, NOON + 120 * MIN},
        {10 * 3600, 5, NOON + 630 * MIN},  // capped at 5, time still advanced by all 20 periods
        {-3600, 2, NOON + 30 * MIN},       // clock set back: nothing changes
    };
    for (const auto& c : cases) {
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("CurrentLives", 2);
        PlayerPrefs::SetInt("HoraGuardadaUltimCorPerdut", int(NOON + 30 * MIN));
        PlayerPrefs::Save();
        At(NOON + c.away);
        Launch();
        MainMenu();
        EXPECT_EQ(hearts->currentLives, c.lives) << c.away;
        EXPECT_EQ(hearts->horaProximCor, c.next) << c.away;
        EXPECT_EQ(PlayerPrefs::HasKey("CurrentLives"), c.lives < 5) << c.away;
    }
}

TEST_F(HeartsManagerTest, CountdownShowsMinutesAndSecondsOnly) {
    struct Case { int64_t span; const char* text; };
    const Case cases[] = {{-(25 * MIN), "25:00"}, {-(65 * MIN), "05:00"}, {-61, "01:01"}, {0, "00:00"}, {59, "00:59"}};
    for (const auto& c : cases) EXPECT_EQ(HeartsManager::FormatSpan(c.span), c.text);

    // The clock moved back an hour: 1 h 5 min left reads 05:00 on the menu.
    PlayerPrefs::SetInt("CurrentLives", 4);
    PlayerPrefs::SetInt("HoraGuardadaUltimCorPerdut", int(NOON + 65 * MIN));
    PlayerPrefs::Save();
    Launch();
    MainMenu();
    eng->Step();
    EXPECT_EQ(timeText->text, "05:00");
}

TEST_F(HeartsManagerTest, LosingAtZeroKeepsZeroAndStartsAPeriod) {
    PlayerPrefs::SetInt("CurrentLives", 0);
    PlayerPrefs::Save();
    Launch();  // no stored time: a moment long past
    EXPECT_EQ(hearts->horaProximCor, HeartsManager::LONG_AGO);
    hearts->LoseLive();
    EXPECT_EQ(hearts->currentLives, 0);
    EXPECT_EQ(Stored("HoraGuardadaUltimCorPerdut"), NOON + 30 * MIN);
}

// Play pressed: the life is provisional. A win gives it back; quitting mid-level (even killed, so
// no clean exit flushes the preferences) costs it at the next start, and if no regeneration was
// running the next life comes 30 minutes after the level started.
TEST_F(HeartsManagerTest, ProvisionalLifeAcrossWinsAndQuits) {
    Launch();
    hearts->LoseLiveTemp();
    At(NOON + 3 * MIN);
    hearts->DeleteTemp();  // level won, home
    Launch();
    MainMenu();
    EXPECT_EQ(hearts->currentLives, 5);

    At(NOON + 10 * MIN);
    hearts->LoseLiveTemp();
    At(NOON + 12 * MIN);
    Launch();  // the game was killed during the level
    EXPECT_EQ(hearts->currentLives, 4);
    EXPECT_EQ(Stored("HoraGuardadaUltimCorPerdut"), NOON + 40 * MIN);
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLivesTemp"));
    MainMenu();
    EXPECT_EQ(hearts->currentLives, 4);
    EXPECT_EQ(hearts->horaProximCor, NOON + 40 * MIN);
}

// With a regeneration running and a provisional loss, the running period is kept.
TEST_F(HeartsManagerTest, QuitDuringARegenerationKeepsThePeriod) {
    PlayerPrefs::SetInt("CurrentLives", 3);
    PlayerPrefs::SetInt("HoraGuardadaUltimCorPerdut", int(NOON + 20 * MIN));
    PlayerPrefs::Save();
    Launch();
    hearts->LoseLiveTemp();
    At(NOON + 5 * MIN);
    Launch();
    EXPECT_EQ(hearts->currentLives, 2);
    MainMenu();
    EXPECT_EQ(hearts->horaProximCor, NOON + 20 * MIN);
    EXPECT_EQ(Stored("HoraGuardadaUltimCorPerdut"), NOON + 20 * MIN);
}

TEST_F(HeartsManagerTest, DamagedCountsAreBroughtIntoRange) {
    for (auto [stored, expected] : {std::pair{9, 5}, std::pair{-3, 0}}) {
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("CurrentLives", stored);
        PlayerPrefs::Save();
        Launch();
        EXPECT_EQ(hearts->currentLives, expected) << stored;
    }
}

TEST_F(HeartsManagerTest, TextsOfAnotherSceneAreSkipped) {
    Launch();
    MainMenu();
    Destroy(timeText->gameObject());
    Destroy(livesText->gameObject());
    eng->Step();
    hearts->LoseLive();  // in the level scene: no texts, no crash
    eng->Step();
    EXPECT_EQ(hearts->currentLives, 4);
    hearts->RefillLives();
    EXPECT_EQ(hearts->currentLives, 5);
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLives"));
}

}  // namespace
