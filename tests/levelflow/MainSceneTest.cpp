// The first main menu: lives on the play button, the refill for coins, and a won level's arrival.
#include "FlowFixture.h"
#include "engine/services/Analytics.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/HeartsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/MainScene.h"
#include "game/shared/DoNotDestroy.h"
#include "game/ui/PopupManager.h"
#include "game/ui/SoundManager.h"

using namespace engine;
using namespace VornBase;

namespace {

// Builds the first menu on top of managers that outlive scene loads, then drives it through its
// buttons and the engine's clock. SetUp makes the record, the lives and the bridge. A test that
// needs a won level or earlier stars sets them first, since Open writes the record, builds the
// scene and runs its first frame in one go. The checks then read the menu's texts, the stored
// preferences and the sounds played.
class MainSceneTest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        Analytics::Reset();
        SceneManager::RegisterScene("2-GameLevel", [](Scene&) {});
        BuildScope scope;
        // A braced list is evaluated left to right, so the record exists before the hearts and the
        // bridge are added.
        for (auto* c : std::initializer_list<Component*>{
                 save = GameObject::Create("LocalSaveManager")->AddComponent<LocalSaveManager>(),
                 hearts = GameObject::Create("HeartsManager")->AddComponent<HeartsManager>(),
                 bridge = GameObject::Create("BridgeManager")->AddComponent<BridgeManager>()})
            DontDestroyOnLoad(c->gameObject());
    }
    // The record is initialised before its fields are set, so the test's values are the ones the
    // menu reads. The menu pointer is fetched anew because each call builds another scene.
    void Open(int level, int coins, int lives) {
        save->InitialiseLocally();
        save->dadesLocals.actualLevel = level;
        save->dadesLocals.goldCoins = coins;
        save->dadesLocals.totalStars = startStars;
        hearts->currentLives = lives;
        // Only a count below 5 is saved with its time; five lives are full and have no countdown
        // to store.
        if (lives < 5) hearts->SaveLivesTime();
        {
            BuildScope scope;
            BuildMainScene();
        }
        menu = CanvasManager::Instance();
        eng->Step();
    }
    bool IsOpen(const std::string& id) {
        auto* popups = PopupManager::Instance();
        // Entries may be null, so each is tested before its id is looked up.
        for (auto& p : popups->activePopups)
            if (p && popups->IdOf(p.get()) == id) return true;
        return false;
    }

    LocalSaveManager* save = nullptr;
    HeartsManager* hearts = nullptr;
    BridgeManager* bridge = nullptr;
    CanvasManager* menu = nullptr;
    int startStars = 0;
};

TEST_F(MainSceneTest, StartShowsTheRecordAndTheLives) {
    Open(21, 340, 3);
    EXPECT_EQ(menu->actualLevelText->text, "21");
    EXPECT_EQ(menu->coinsCounterText->text, "340");
    EXPECT_EQ(menu->heartLivesNum->text, "3");
    EXPECT_EQ(menu->timeForNextHeartText->text, "30:00");
    EXPECT_TRUE(menu->hammersGroup->activeSelf());
    EXPECT_EQ(SoundManager::Instance()->CountPlaying("background_music"), 1);
    Restart();
    Open(19, 0, 5);
    // Level 21 shows the hammers and level 19 hides them; level 20 itself is not checked.
    EXPECT_FALSE(menu->hammersGroup->activeSelf());
    EXPECT_EQ(menu->timeForNextHeartText->text, "FULL");
}

TEST_F(MainSceneTest, PlayNeedsALifeAndTakesItProvisionally) {
    Open(3, 200, 0);
    EXPECT_TRUE(menu->playButton->Click());
    EXPECT_TRUE(IsOpen("outoflives"));
    EXPECT_EQ(SoundManager::Instance()->CountPlaying("background_music"), 0) << "stopped all the same";
    eng->StepSeconds(1);
    EXPECT_FALSE(SceneManager::IsLoadPending());
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLivesTemp"));

    Restart();
    Open(3, 200, 2);
    Mark();
    menu->playButton->Click();
    // The second click must not take another life: from 2 lives the provisional count is 1, not 0,
    // while the real count stays at 2.
    menu->playButton->Click();
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLivesTemp"), 1);
    EXPECT_EQ(hearts->currentLives, 2);
    EXPECT_TRUE(menu->fadeOut->activeSelf());
    EXPECT_NEAR(RunUntilLoadRequested(), 0.2, 0.02);
    EXPECT_EQ(SceneManager::PendingSceneName(), "2-GameLevel");
}

TEST_F(MainSceneTest, RefillingLivesForCoins) {
    struct Case { int coins, lives; bool bought; };
    // 99 coins is one short and opens the shop; exactly 100 is enough and leaves 0; with lives
    // already full the 100 is still charged, leaving 400 of 500.
    for (const Case& c : {Case{99, 0, false}, Case{100, 0, true}, Case{500, 5, true}}) {
        Restart();
        Open(3, c.coins, c.lives);
        // Empties the list of sounds from opening the menu, so the next read holds the button's
        // sound alone.
        SoundManager::TakePlayed();
        menu->OutOfLifesButton();
        EXPECT_EQ(SoundManager::TakePlayed(), std::vector<std::string>{c.bought ? "coins" : "error"});
        EXPECT_EQ(save->dadesLocals.goldCoins, c.bought ? c.coins - 100 : c.coins) << c.coins;
        EXPECT_EQ(hearts->currentLives, c.bought ? 5 : c.lives);
        EXPECT_EQ(IsOpen("shoppopup"), !c.bought);
        EXPECT_EQ(menu->coinsCounterText->text, std::to_string(save->dadesLocals.goldCoins));
        if (c.bought) {
            EXPECT_EQ(menu->timeForNextHeartText->text, "FULL");
            EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLives"));
        }
    }
}

// The bridge carries the win until the arrival of its stars is over.
TEST_F(MainSceneTest, AWonLevelsStarsArriveThenTheBridgeIsCleared) {
    bridge->SetEarnedStars(true, 2, true);
    // Must be set before Open, which copies it into the record.
    startStars = 7;
    Open(8, 200, 5);
    EXPECT_EQ(SoundManager::TakePlayed(), std::vector<std::string>{"background_music"});
    // Read after the first frame, so the checks compare against the record's own total: the chest
    // starts 2 below it and ends equal to it.
    const int total = save->dadesLocals.totalStars;
    EXPECT_TRUE(menu->blockInputPanel->activeSelf());
    EXPECT_FALSE(menu->playButton->interactable);
    EXPECT_EQ(menu->starsChestNum->text, std::to_string(total - 2));
    // Half a second in, the win must still be on the bridge; it is cleared by 3.5 seconds.
    eng->StepSeconds(0.5);
    EXPECT_TRUE(bridge->GetIfUserIsComingFromLevelPlay());
    EXPECT_EQ(bridge->GetEarnedStars(), 2);
    EXPECT_TRUE(bridge->GetEarnedHammer());
    eng->StepSeconds(3.0);
    EXPECT_FALSE(bridge->GetIfUserIsComingFromLevelPlay());
    EXPECT_EQ(bridge->GetEarnedStars(), 0);
    EXPECT_FALSE(bridge->GetEarnedHammer());
    EXPECT_EQ(menu->starsChestNum->text, std::to_string(total));
    EXPECT_FALSE(menu->blockInputPanel->activeSelf());
    EXPECT_TRUE(menu->playButton->interactable);
    // Each star and then the level marker chime as they land; the play button's unlock ends it.
    EXPECT_EQ(SoundManager::TakePlayed(), (std::vector<std::string>{"stararrived", "stararrived", "stararrived", "playunlocked"}));
}

TEST_F(MainSceneTest, PastTheLastLevelPlayStaysOff) {
    // A win is carried in because at level 8 the arrival ends by unlocking play; at level 1001 the
    // button must stay off even so.
    bridge->SetEarnedStars(true, 1, false);
    Open(1001, 200, 5);
    eng->StepSeconds(2);
    EXPECT_FALSE(menu->playButton->interactable);
    EXPECT_TRUE(menu->moreText->activeSelf());
    EXPECT_FALSE(menu->playText->activeSelf());
}

}  // namespace
