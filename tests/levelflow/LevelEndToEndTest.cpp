// Whole levels through the real scenes: the loading scene's hand-over, a win, a full-bar loss with
// a paid continue, a time-out given up, and what the player hears on the way.
#include <functional>

#include "FlowFixture.h"
#include "engine/core/Camera.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Analytics.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/levelplay/Timer.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/HeartsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/AllScenes.h"
#include "game/scenes/GameLevelScene.h"
#include "game/scenes/LevelContent.h"
#include "game/scenes/LoadingScene.h"
#include "game/ui/PopupManager.h"
#include "game/ui/SoundManager.h"

using namespace engine;
using namespace VornBase;

namespace {

class LevelEndToEndTest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        Analytics::Reset();
        Random::InitState(77);
        ASSERT_EQ(LevelContent::Load(), "");
        RegisterScenes();
    }

    // Start of the program: the loading scene, its record, and the hand-over.
    void Launch(int actualLevel, int coins) {
        PlayerPrefs::Save();
        eng->LoadSceneNow(LOADING_SCREEN_NAME);
        eng->Step();
        auto* save = LocalSaveManager::Instance();
        ASSERT_TRUE(save);
        save->dadesLocals.actualLevel = actualLevel;
        save->dadesLocals.goldCoins = coins;
        save->SaveGameLocally();
    }
    // A level played from the menu: the provisional life, then the level scene with this level.
    void PlayLevel(const Level& level) {
        HeartsManager::Instance()->LoseLiveTemp();
        levels = {level};
        GameManager::levelNo = 0;
        SceneManager::RegisterScene(GameLevelScene::NAME, [this](Scene&) {
            GameLevelSceneOptions options;
            options.levels = &levels;
            GameLevelScene::Build(options);
        });
        SceneManager::LoadScene(GameLevelScene::NAME);
        eng->Step();
        eng->Step();
        gm = GameManager::instance.get();
        ASSERT_TRUE(gm);
        eng->StepSeconds(1.5);  // shapes on, pile settled
    }
    static Level Normal(std::vector<std::pair<std::string, int>> objectives,
                        std::vector<std::pair<std::string, int>> groups, int seconds = 120) {
        Level L;
        L.levelNum = "flow";
        L.secondsLevel = seconds;
        L.secondsFor3Stars = 80;
        L.seconsFor2Stars = 40;
        for (auto& [n, q] : objectives) L.levelObjectives.push_back({LevelContent::Template(n), q, false});
        for (auto& [n, q] : groups) L.levelItemGroups.push_back({LevelContent::Template(n), q, false});
        return L;
    }
    GameObject* InPlay(const std::string& name) {
        const int id = LevelContent::Template(name)->GetComponent<ItemId>()->id;
        for (auto& r : gm->itemsInCurrentLevel)
            if (r && r->GetComponent<ItemId>()->id == id) return r.raw();
        return nullptr;
    }
    // A finger on the item: lifted clear of the pile, then tapped through the camera.
    void Pick(const std::string& name) {
        GameObject* item = InPlay(name);
        ASSERT_TRUE(item) << name;
        Vector3 p = item->transform()->position();
        p.y = 1.5f;
        item->transform()->SetPosition(p);
        if (auto* rb = item->GetComponent<Rigidbody>()) rb->SetVelocity({0, 0, 0});
        Vector3 s = Camera::main()->WorldToScreenPoint(p);
        Input::Tap({s.x, s.y});
        eng->Step();
    }
    bool IsOpen(const std::string& id) {
        auto* popups = PopupManager::Instance();
        if (!popups) return false;
        for (auto& p : popups->activePopups)
            if (p && popups->IdOf(p.get()) == id) return true;
        return false;
    }
    bool Press(const std::string& path) {
        auto* popups = PopupManager::Instance();
        Transform* t = popups ? popups->transform()->Find(path) : nullptr;
        auto* b = t ? t->gameObject()->GetComponent<Button>() : nullptr;
        EXPECT_TRUE(b) << path;
        return b && b->Click();
    }
    DataToSave& Record() { return LocalSaveManager::Instance()->dadesLocals; }
    // Lives below the maximum, the next one due `nextInSeconds` from now, as a past session left
    // them; call before Launch.
    static void StoreLives(int lives, int nextInSeconds) {
        PlayerPrefs::SetInt("CurrentLives", lives);
        PlayerPrefs::SetInt("HoraGuardadaUltimCorPerdut", int(flowtest::NOON + nextInSeconds));
    }
    void PauseAndPress(const std::string& path) {
        MenuManager::instance->PauseGame(true);
        eng->StepSeconds(0.3);
        EXPECT_TRUE(Press(path));
        eng->Step();
    }

    std::vector<Level> levels;
    GameManager* gm = nullptr;
};

TEST_F(LevelEndToEndTest, LoadingHandsOverByLevel) {
    for (int level : {1, 2}) {
        Restart();
        eng->LoadSceneNow(LOADING_SCREEN_NAME);
        eng->Step();
        if (level > 1) {
            LocalSaveManager::Instance()->dadesLocals.actualLevel = level;
        } else {
            EXPECT_EQ(LocalSaveManager::Instance()->dadesLocals.actualLevel, 1) << "a new player";
        }
        Mark();
        EXPECT_NEAR(RunUntilLoadRequested(), 3.0, 0.02);
        EXPECT_EQ(SceneManager::PendingSceneName(), level > 1 ? "1-MainScene" : "2-GameLevel");
        eng->Step();
        EXPECT_TRUE(LocalSaveManager::Instance()) << "survives the hand-over";
        EXPECT_TRUE(HeartsManager::Instance());
        EXPECT_TRUE(BridgeManager::Instance());
    }
}

// A player on level 1 is sent into it only with a life, which the level then takes provisionally;
// with none the main menu opens with the offer.
TEST_F(LevelEndToEndTest, HandOverToLevelOneNeedsALife) {
    for (int lives : {0, 2}) {
        Restart();
        StoreLives(lives, 900);
        PlayerPrefs::Save();
        eng->LoadSceneNow(LOADING_SCREEN_NAME);
        eng->Step();
        ASSERT_EQ(LocalSaveManager::Instance()->dadesLocals.actualLevel, 1);
        Mark();
        RunUntilLoadRequested();
        EXPECT_EQ(SceneManager::PendingSceneName(), lives ? "2-GameLevel" : "1-MainScene") << lives << " lives";
        eng->Step();
        eng->Step();
        if (lives) {
            EXPECT_EQ(PlayerPrefs::GetInt("CurrentLivesTemp", -1), lives - 1) << "the level's life is provisional";
        } else {
            EXPECT_EQ(PopupManager::Instance()->TopPopupId(), "outoflives");
            EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLivesTemp"));
        }
    }
}

// A restart gives up the level under way and starts a new one: with the last life it starts
// nothing and offers lives instead; closing the offer goes back to the paused level, buying lives
// (after the shop for too few coins) restarts with a provisional life.
TEST_F(LevelEndToEndTest, RestartWithTheLastLifeOffersLives) {
    StoreLives(1, 600);
    Launch(8, 0);
    PlayLevel(Normal({{"gift", 1}}, {{"gift", 1}, {"apple", 2}}));
    PauseAndPress("pausepopup/Panel/RestartButton");
    EXPECT_EQ(PopupManager::Instance()->TopPopupId(), "outoflives");
    eng->StepSeconds(0.5);
    const std::string countdown = PopupManager::Instance()->GetPopupById("outoflives")->transform()
                                      ->Find("Panel/TimeForNextHeart")->gameObject()->GetComponent<Text>()->text;
    EXPECT_EQ(countdown, "10:00");
    EXPECT_FALSE(SceneManager::IsLoadPending());
    EXPECT_EQ(HeartsManager::Instance()->currentLives, 1);
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLivesTemp", -1), 0) << "the level's own life is untouched";

    EXPECT_TRUE(Press("outoflives/Panel/CloseButton"));
    eng->StepSeconds(0.5);
    EXPECT_EQ(PopupManager::Instance()->TopPopupId(), "pausepopup");
    EXPECT_TRUE(MenuManager::gameIsPause);

    EXPECT_TRUE(Press("pausepopup/Panel/RestartButton"));
    eng->StepSeconds(0.5);
    EXPECT_TRUE(Press("outoflives/Panel/RefillButton"));
    eng->Step();
    EXPECT_EQ(PopupManager::Instance()->TopPopupId(), "shoppopup");
    EXPECT_TRUE(Press("shoppopup/Panel/CloseButton"));
    eng->StepSeconds(0.6);
    EXPECT_EQ(PopupManager::Instance()->TopPopupId(), "outoflives");
    EXPECT_FALSE(SceneManager::IsLoadPending());

    Record().goldCoins = 150;
    EXPECT_TRUE(Press("outoflives/Panel/RefillButton"));
    Mark();
    EXPECT_NEAR(RunUntilLoadRequested(), 0.2, 0.05);
    EXPECT_EQ(SceneManager::PendingSceneName(), "2-GameLevel");
    EXPECT_EQ(Record().goldCoins, 50);
    EXPECT_EQ(HeartsManager::Instance()->currentLives, 4) << "five bought, the given-up level's taken";
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLivesTemp", -1), 3) << "the new level's life is provisional";
}

// The game closed on the win popup: the win is saved and so is the life.
TEST_F(LevelEndToEndTest, ClosingOnTheWinPopupKeepsTheLife) {
    Launch(4, 200);
    PlayLevel(Normal({{"apple", 1}}, {{"apple", 1}, {"die", 2}}));
    for (int i = 0; i < 3; ++i) Pick("apple");
    eng->StepSeconds(2.0);
    ASSERT_TRUE(IsOpen("winpopup"));
    // Closed without a clean exit: the next start reads only what is on the disk.
    NewEngine();
    RegisterScenes();
    PlayerPrefs::Reload();
    eng->LoadSceneNow(LOADING_SCREEN_NAME);
    eng->Step();
    EXPECT_EQ(HeartsManager::Instance()->currentLives, 5);
    EXPECT_EQ(LocalSaveManager::Instance()->dadesLocals.actualLevel, 5);
}

TEST_F(LevelEndToEndTest, WinRecordsTheLevelAndGoesHomeWithTheLife) {
    Launch(4, 200);
    PlayLevel(Normal({{"apple", 1}}, {{"apple", 1}, {"die", 2}}));
    const int stars = Record().totalStars;
    for (int i = 0; i < 3; ++i) Pick("apple");
    eng->StepSeconds(0.5);  // the merge: 0.3 s slide, 0.1 s burst, then the win test
    EXPECT_EQ(Record().actualLevel, 5);
    EXPECT_EQ(Record().totalStars, stars + 3);
    EXPECT_TRUE(BridgeManager::Instance()->GetIfUserIsComingFromLevelPlay());
    EXPECT_EQ(BridgeManager::Instance()->GetEarnedStars(), 3);
    EXPECT_TRUE(MenuManager::instance->isWinning);
    EXPECT_FALSE(IsOpen("winpopup"));
    eng->StepSeconds(1.0);
    EXPECT_TRUE(IsOpen("winpopup"));
    eng->StepSeconds(2.0);
    EXPECT_TRUE(Press("winpopup/Panel/HomeButton"));
    Mark();
    EXPECT_NEAR(RunUntilLoadRequested(), 0.5, 0.02);
    EXPECT_EQ(SceneManager::PendingSceneName(), "1-MainScene");
    eng->Step();
    EXPECT_EQ(HeartsManager::Instance()->currentLives, 5);
    EXPECT_EQ(LocalSaveManager::Instance()->LoadGameLocally()->actualLevel, 5) << "saved";
}

TEST_F(LevelEndToEndTest, FullBarLossWithAPaidContinue) {
    Launch(8, 150);  // levels without a booster tutorial
    PlayLevel(Normal({{"gift", 1}}, {{"apple", 1}, {"die", 1}, {"marble", 1}, {"crate", 1}, {"sponge", 1},
                                     {"phone", 1}, {"cushion", 1}, {"gift", 1}}));
    gm->timer->timeRemaining = 12;
    const size_t inPlay = gm->itemsInCurrentLevel.size();
    for (const char* name : {"apple", "die", "marble", "crate", "sponge", "phone", "cushion"}) Pick(name);
    EXPECT_TRUE(gm->gameOver);
    eng->StepSeconds(0.25);
    ASSERT_TRUE(IsOpen("losepopupfullbar"));
    EXPECT_TRUE(Press("losepopupfullbar/Panel/PayButton"));
    EXPECT_EQ(Record().goldCoins, 50);
    eng->StepSeconds(0.35);
    EXPECT_FALSE(gm->gameOver);
    EXPECT_TRUE(gm->tileBar.empty());
    EXPECT_EQ(gm->itemsInCurrentLevel.size(), inPlay) << "the bar's items are back in the play area";
    EXPECT_TRUE(gm->timer->timerIsRunning);
    EXPECT_NEAR(gm->timer->timeRemaining, 30, 0.1);
    EXPECT_FALSE(IsOpen("losepopupfullbar"));
    // Play goes on: the level can still be picked from.
    Pick("gift");
    EXPECT_EQ(gm->tileBar.size(), 1u);
    EXPECT_EQ(HeartsManager::Instance()->currentLives, 5);
}

// Too few coins: the shop opens over a lose popup that is still fading out. Closing the shop at
// once, or a second later, brings the lose popup back with its countdown.
TEST_F(LevelEndToEndTest, ShopClosedQuicklyBringsTheLosePopupBack) {
    for (double closeAfter : {0.05, 1.0}) {
        Restart();
        RegisterScenes();
        Launch(8, 99);
        PlayLevel(Normal({{"gift", 1}}, {{"apple", 1}, {"die", 1}, {"marble", 1}, {"crate", 1}, {"sponge", 1},
                                         {"phone", 1}, {"cushion", 1}, {"gift", 1}}));
        for (const char* name : {"apple", "die", "marble", "crate", "sponge", "phone", "cushion"}) Pick(name);
        eng->StepSeconds(0.25);
        ASSERT_TRUE(IsOpen("losepopupfullbar"));
        EXPECT_TRUE(Press("losepopupfullbar/Panel/PayButton"));
        EXPECT_EQ(Record().goldCoins, 99) << "nothing charged";
        eng->Step();
        ASSERT_TRUE(IsOpen("shoppopup"));
        eng->StepSeconds(closeAfter);
        EXPECT_TRUE(Press("shoppopup/Panel/CloseButton"));
        eng->StepSeconds(0.6);
        EXPECT_EQ(PopupManager::Instance()->TopPopupId(), "losepopupfullbar") << "closed after " << closeAfter << " s";
        EXPECT_TRUE(PopupManager::Instance()->GetPopupById("losepopupfullbar")->gameObject()->activeSelf());
        EXPECT_TRUE(gm->gameOver);
        // Its countdown runs again and gives the level up when it ends.
        Mark();
        EXPECT_GT(RunUntilLoadRequested(15), 0) << "closed after " << closeAfter << " s";
        EXPECT_EQ(SceneManager::PendingSceneName(), "1-MainScene");
    }
}

TEST_F(LevelEndToEndTest, TimeOutGivenUpCostsALife) {
    Launch(7, 0);
    PlayLevel(Normal({{"gift", 1}}, {{"gift", 1}, {"apple", 2}}, 3));
    eng->StepSeconds(3.0);
    EXPECT_TRUE(gm->gameOver);
    EXPECT_TRUE(Logged("info: Time has run out!"));
    eng->StepSeconds(0.25);
    ASSERT_TRUE(IsOpen("losepopupnotime"));
    EXPECT_TRUE(Press("losepopupnotime/Panel/GiveUpButton"));
    Mark();
    EXPECT_NEAR(RunUntilLoadRequested(), 0.2, 0.02);
    EXPECT_EQ(SceneManager::PendingSceneName(), "1-MainScene");
    eng->Step();
    EXPECT_EQ(HeartsManager::Instance()->currentLives, 4);
    EXPECT_EQ(Record().actualLevel, 7);
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLives"), 4);
}

// The last triple tapped just before the countdown ends merges after it: the level is won, and
// the lose popup neither stays over the win nor gives the level up later.
TEST_F(LevelEndToEndTest, LastTripleMergingAsTimeRunsOutWins) {
    Launch(7, 0);
    PlayLevel(Normal({{"gift", 1}}, {{"gift", 1}, {"apple", 2}}, 3));
    Pick("gift");
    Pick("gift");
    eng->StepSeconds(gm->timer->timeRemaining - 0.2);
    Pick("gift");
    eng->StepSeconds(0.5);  // time out after 0.2 s, the merge's win test after 0.4 s
    EXPECT_TRUE(MenuManager::instance->isWinning);
    EXPECT_EQ(Record().actualLevel, 8);
    eng->StepSeconds(1.5);
    EXPECT_TRUE(IsOpen("winpopup"));
    EXPECT_FALSE(IsOpen("losepopupnotime"));
    eng->StepSeconds(15);  // longer than the lose popup's countdown and its give-up delay
    EXPECT_EQ(SceneManager::PendingSceneName(), "");
    EXPECT_TRUE(BridgeManager::Instance()->GetIfUserIsComingFromLevelPlay());
    EXPECT_EQ(HeartsManager::Instance()->currentLives, 5);
    EXPECT_TRUE(Press("winpopup/Panel/HomeButton"));
    Mark();
    RunUntilLoadRequested();
    EXPECT_EQ(SceneManager::PendingSceneName(), "1-MainScene");
    eng->Step();
    EXPECT_EQ(HeartsManager::Instance()->currentLives, 5);
}

using Heard = std::vector<std::string>;

Heard Played() { return SoundManager::TakePlayed(); }

bool PressNamed(const std::string& name) {
    GameObject* go = GameObject::Find(name);
    auto* b = go ? go->GetComponent<Button>() : nullptr;
    EXPECT_TRUE(b) << name;
    return b && b->Click();
}

// Each moment of a level, in play order, and the sounds it makes, exactly: a missing sound and a
// doubled one both show.
TEST_F(LevelEndToEndTest, EveryMomentOfALevelSoundsAsItShould) {
    Launch(12, 400);  // every booster open, none with a tutorial
    Played();
    struct Moment {
        const char* what;
        std::function<void()> act;
        Heard heard;
    };
    const std::vector<Moment> moments = {
        {"the level starts",
         [&] { PlayLevel(Normal({{"apple", 2}}, {{"apple", 2}, {"die", 2}, {"gift", 1}})); },
         {"shuffle", "background_music_gameplay"}},
        {"a pick", [&] { Pick("die"); }, {"pick"}},
        {"two more of it merge", [&] { Pick("die"); Pick("die"); eng->StepSeconds(0.6); }, {"pick", "pick", "combo", "good"}},
        {"the clock", [&] { PressNamed("ClockButton"); }, {"click", "freeze"}},
        {"the shuffle", [&] { PressNamed("ReverseButton"); eng->StepSeconds(1.5); }, {"click", "shuffle"}},
        {"the eraser on two items", [&] { Pick("gift"); Pick("gift"); Played(); PressNamed("EraserButton"); eng->StepSeconds(1.0); },
         {"click", "eraser"}},
        {"the magnet bringing a triple", [&] { PressNamed("PencilButton"); eng->StepSeconds(1.2); },
         {"click", "magnet", "combo", "good"}},
        {"a booster too dear", [&] {
             gm->boosterImanQty = 0;
             Record().goldCoins = 0;
             PressNamed("PencilButton");
             eng->StepSeconds(0.5);
             EXPECT_TRUE(IsOpen("imanpopup"));
             Played();
             EXPECT_TRUE(Press("imanpopup/Panel/BuyButton"));
         },
         {"click", "error"}},
        {"a booster bought", [&] {
             Record().goldCoins = 400;
             EXPECT_TRUE(Press("shoppopup/Panel/CloseButton"));  // and the offer with it: play goes on
             eng->StepSeconds(0.5);
             PressNamed("PencilButton");
             eng->StepSeconds(0.5);
             Played();
             EXPECT_TRUE(Press("imanpopup/Panel/BuyButton"));
         },
         {"click", "coins"}},
        {"the win popup", [&] {
             eng->StepSeconds(0.5);  // the offer closes
             for (int i = 0; i < 3; ++i) Pick("apple");
             Played();
             eng->StepSeconds(1.6);
             EXPECT_TRUE(IsOpen("winpopup"));
         },
         {"combo", "good", "win"}},
        {"home from the win", [&] { Press("winpopup/Panel/HomeButton"); }, {"click"}},
        {"the main menu", [&] { eng->StepSeconds(0.6); }, {"background_music"}},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.what);
        m.act();
        EXPECT_EQ(Played(), m.heard);
    }
}

TEST_F(LevelEndToEndTest, LosingSoundsOnceAndAPaidContinueSoundsTheCoins) {
    Launch(8, 150);
    PlayLevel(Normal({{"gift", 1}}, {{"apple", 1}, {"die", 1}, {"marble", 1}, {"crate", 1}, {"sponge", 1},
                                     {"phone", 1}, {"cushion", 1}, {"gift", 1}}));
    for (const char* name : {"apple", "die", "marble", "crate", "sponge", "phone", "cushion"}) Pick(name);
    Played();
    eng->StepSeconds(0.25);
    ASSERT_TRUE(IsOpen("losepopupfullbar"));
    EXPECT_EQ(Played(), Heard{"lose"});
    EXPECT_TRUE(Press("losepopupfullbar/Panel/PayButton"));
    eng->StepSeconds(0.5);
    // The continue's free eraser empties the bar, and is heard doing it.
    EXPECT_EQ(Played(), (Heard{"click", "coins", "eraser"}));
}

// A sample of the buttons of both scenes and their popups: one press, one sound.
TEST_F(LevelEndToEndTest, EveryButtonClicksOnce) {
    Launch(8, 150);
    PlayLevel(Normal({{"gift", 1}}, {{"gift", 2}}));
    Played();
    struct Press_ {
        const char* button;  // a popup path, or an object's name
        Heard heard;
    };
    const std::vector<Press_> level = {
        {"HelpIcon", {"click"}},
        {"PauseButton", {"click"}},
        {"pausepopup/Panel/SettingsButton", {"click"}},
        {"settingspopup/Panel/SoundButton", {"click"}},     // effects off: the click is the last
        {"settingspopup/Panel/SoundButton", {"okbutton"}},  // effects back on: their confirmation
        {"settingspopup/Panel/CloseButton", {"click"}},
        {"pausepopup/Panel/LeaveButton", {"click"}},
        {"areyousurepopup/Panel/NoButton", {"click"}},
    };
    for (const auto& p : level) {
        SCOPED_TRACE(p.button);
        const std::string b = p.button;
        EXPECT_TRUE(b.find('/') == std::string::npos ? PressNamed(b) : Press(b));
        eng->StepSeconds(0.4);
        EXPECT_EQ(Played(), p.heard);
    }
    MenuManager::instance->ResumeGame();
    gm->boosterGelQty = 0;
    EXPECT_TRUE(PressNamed("ClockButton"));
    eng->StepSeconds(0.4);
    Played();
    EXPECT_TRUE(Press("tempspopup/Panel/CloseButton"));
    EXPECT_EQ(Played(), Heard{"back"});

    MenuManager::instance->GoHome();
    eng->StepSeconds(1.0);
    Played();
    for (const auto& [name, heard] : std::vector<std::pair<std::string, Heard>>{
             {"ProgressTab", {"pick"}}, {"HomeTab", {"pick"}}, {"SettingsButton", {"okbutton"}}, {"PlayButton", {"click"}}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(PressNamed(name));
        EXPECT_EQ(Played(), heard);
        eng->StepSeconds(0.5);
        Played();
    }
}

}  // namespace
