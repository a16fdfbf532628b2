/*
 * Runs the main menu, from filling in the labels on entry to the fade that leads into a level.
 * Start hands its labels to the longer-lived managers, then InitChestsStuff chooses between
 * replaying a won level's chests and opening the menu normally. The replay keeps input blocked and
 * the play button off until ChestsStuffFinished releases them. Most references and managers are
 * checked before use, so a menu lacking some of them still works in part.
 */
#include "game/meta/CanvasManager.h"

#include "engine/core/Scene.h"
#include "engine/core/Tween.h"
#include "engine/storage/Prefs.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/CanvasAnimations.h"
#include "game/meta/ChestsManager.h"
#include "game/meta/HeartsManager.h"
#include "game/meta/LocaleSelector.h"
#include "game/meta/RoomsController.h"
#include "game/meta/TutorialsManager.h"
#include "game/persistence/CloudSignIn.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/persistence/Vorn_CloudSaving.h"
#include "game/persistence/Vorn_NetworkServices.h"
#include "game/shared/GameMaster.h"
#include "game/ui/PopupManager.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

namespace {
constexpr const char* MENU_MUSIC = "background_music";

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
void ShowPopup(const std::string& id) {
    if (auto* popups = PopupManager::Instance()) popups->Show(id);
}
// Without a save manager the player counts as being at level 1.
int ActualLevel() {
    auto* save = LocalSaveManager::Instance();
    return save ? save->dadesLocals.actualLevel : 1;
}
}  // namespace

void CanvasManager::Start() {
    if (auto* save = LocalSaveManager::Instance()) save->console = console;
    // The watcher and the synchroniser live in the loading scene; a menu opened alone has neither.
    auto* network = engine::FindObjectOfType<Vorn_NetworkServices>(true);
    // The same text serves as console for the save manager, the network watcher and the cloud
    // synchroniser, and is handed over before the connection check below.
    if (network) network->console = console;
    if (auto* cloud = engine::FindObjectOfType<Vorn_CloudSaving>(true)) cloud->console = console;
    if (auto* sounds = SoundManager::Instance()) sounds->PlayStopBGM(MENU_MUSIC);
    // Past the last level there is nothing to play. ChestsStuffFinished repeats this limit, so the
    // end of a chest sequence does not turn the button back on.
    if (ActualLevel() > GameMaster::MAX_LEVEL) DisablePlayButton();
    SetActive(fadeIn, true);
    SetTopBarInfo();
    if (network) network->CheckIfInternetConnectionAvailable();
    if (auto* cloud = engine::FindObjectOfType<Vorn_CloudSaving>(true); cloud && cloud->connectedWithCloud)
        SetActive(signInGoogleBttn, false);
    SetActive(hammersGroup, ActualLevel() >= GameMaster::LEVEL_UNLOCK_ROOMS);
    if (auto* hearts = HeartsManager::Instance()) {
        hearts->timeForNextHeartText = timeForNextHeartText;
        hearts->heartLivesNum = heartLivesNum;
        hearts->LoadLastTimeHeartLost();
        hearts->CalculateNextHeartTime();
        // Sent here because a level could not start for want of a life.
        if (hearts->offerLivesOnMenu) {
            // Cleared before the popup shows, so one failed start brings one offer and later
            // visits to the menu do not repeat it.
            hearts->offerLivesOnMenu = false;
            ShowPopup("outoflives");
        }
    }
    InitChestsStuff();
}

// Copies the save record into the labels; it does not follow later changes, so it must be called
// again after coins, level or hammers change.
void CanvasManager::SetTopBarInfo() {
    auto* save = LocalSaveManager::Instance();
    if (!save) return;
    const DataToSave& record = save->dadesLocals;
    if (coinsCounterText) coinsCounterText->text = std::to_string(record.goldCoins);
    if (actualLevelText) actualLevelText->text = std::to_string(record.actualLevel);
    if (hammersCounterText) hammersCounterText->text = std::to_string(record.totalHammers);
}

void CanvasManager::SetRooms() {
    if (roomsController) roomsController->SetRooms();
}

void CanvasManager::InitChestsStuff() {
    auto* bridge = BridgeManager::Instance();
    // TakeWin comes last because it uses the win up: it may run only when a win is really carried.
    // The carried stars stay in the bridge during the replay and are cleared in
    // ChestsStuffFinished.
    if (bridge && bridge->GetIfUserIsComingFromLevelPlay() && bridge->TakeWin()) {
        SetActive(blockInputPanel, true);
        if (chestsMng) chestsMng->InitChestsStuff(true);
        if (playButton) playButton->interactable = false;
        return;
    }
    // A win already shown (the scene entered again before it was cleared) is not shown twice.
    if (bridge && bridge->GetIfUserIsComingFromLevelPlay()) bridge->ResetEarnedStars();
    if (chestsMng) chestsMng->InitChestsStuff(false);
    SetActive(blockInputPanel, false);
    if (tutorialsManager) tutorialsManager->CheckForTutorials();
}

// True until the "tutorialRooms" key exists in the preferences, whatever its value, and only if
// the tutorial is in this scene.
bool CanvasManager::RoomsTutorialLeads() const {
    return roomsTutorialInScene && !engine::PlayerPrefs::HasKey("tutorialRooms");
}

// Ends a chest sequence and gives input back. A rooms chest returns to the reward canvas and
// leaves the carried result alone; any other chest clears that result and the level chest, then
// lets tutorials start.
void CanvasManager::ChestsStuffFinished(bool roomsChest) {
    SetActive(blockInputPanel, false);
    if (!roomsChest) {
        if (auto* bridge = BridgeManager::Instance()) bridge->ResetEarnedStars();
        if (chestsMng) chestsMng->ResetLevelChest();
        if (tutorialsManager) tutorialsManager->CheckForTutorials();
    } else if (roomsController) {
        roomsController->ShowHideRewardCanvas(true);
    }
    if (myAnimations) myAnimations->StartShowAnimation();
    SetTopBarInfo();
    const int level = ActualLevel();
    // At the rooms level the rooms tutorial leads the player on and gives play back itself.
    if (level <= GameMaster::MAX_LEVEL && (level != GameMaster::LEVEL_UNLOCK_ROOMS || !RoomsTutorialLeads()) &&
        playButton)
        playButton->interactable = true;
}

void CanvasManager::OpenCloseChestWin(bool status, bool levelChest, bool roomChest) {
    SetActive(blockInputPanel, status);
    // The room chest takes precedence over the level chest, and blue is used when neither flag is
    // set: with both flags true the sprites are brown. Both picks are references to members, so
    // nothing is copied.
    const std::string& closed = roomChest ? chestClosedBrown : levelChest ? chestClosedPink : chestClosedBlue;
    const std::string& open = roomChest ? chestOpenBrown : levelChest ? chestOpenPink : chestOpenBlue;
    if (chestClosed) chestClosed->sprite = closed;
    if (chestOpen) chestOpen->sprite = open;
    engine::Transform* window = starsChestCanvasAnim ? starsChestCanvasAnim->transform() : nullptr;
    if (status) {
        if (myAnimations) myAnimations->StartHideAnimation();
        if (window) {
            // The starting scale is set explicitly, so the window opens from zero even if an
            // earlier tween left it at some size in between.
            window->localScale = {0, 0, 0};
            engine::Tweens::Scale(window, {1, 1, 0}, CHEST_WINDOW_SECONDS)->SetEase(engine::Ease::Linear);
        }
    } else if (window) {
        window->localScale = {1, 1, 0};
        engine::Tweens::Scale(window, {0, 0, 0}, CHEST_WINDOW_SECONDS)->SetEase(engine::Ease::Linear);
    }
    if (starsChestCanvasAnim) {
        // Stopping first makes the clip start afresh if it is still playing from the previous
        // call.
        starsChestCanvasAnim->Stop();
        starsChestCanvasAnim->Play();
    }
    SetActive(chestPanel, status);
}

// Starts a level if the player has a life, or offers lives if not. The life is taken provisionally
// before the fade begins. Without a HeartsManager the level starts with no life check.
void CanvasManager::LoadLevelGame() {
    auto* hearts = HeartsManager::Instance();
    if (!starting) {
        if (hearts && !hearts->HasLifeToPlay()) {
            ShowPopup("outoflives");
        } else {
            // One press starts one level, however often the button is tapped during the fade.
            starting = true;
            // The flag is already set here, so a second tap during the fade cannot take another
            // life.
            if (hearts) hearts->LoseLiveTemp();
            StartCoroutine(DelayPlay());
        }
    }
    if (auto* sounds = SoundManager::Instance()) sounds->Stop(MENU_MUSIC);
}

// Shows the fade for 0.2 s before loading the gameplay scene, which would otherwise cut it off.
engine::Routine CanvasManager::DelayPlay() {
    SetActive(fadeOut, true);
    co_await engine::WaitForSeconds{0.2f};
    engine::SceneManager::LoadScene(GameMaster::GAMEPLAY_SCREEN_NAME);
}

void CanvasManager::StarsChestButton() { ShowPopup("starschest"); }
void CanvasManager::LevelChestButton() { ShowPopup("levelchest"); }

void CanvasManager::HideCanvasElements() {
    if (myAnimations) myAnimations->StartHideAnimation();
}
void CanvasManager::ShowCanvasElements() {
    if (myAnimations) myAnimations->StartShowAnimation();
}

void CanvasManager::OnStarArrived() {
    if (auto* sounds = SoundManager::Instance()) sounds->Play("stararrived");
    if (!starsChestNum) return;
    // The label itself is the counter: "7" becomes "8". Empty or non-numeric text makes stoi
    // throw, so counting starts from zero and the label shows "1".
    int shown = 0;
    try {
        shown = std::stoi(starsChestNum->text);
    } catch (...) {
        shown = 0;
    }
    starsChestNum->text = std::to_string(shown + 1);
}

void CanvasManager::OnLevelArrived() {
    if (auto* sounds = SoundManager::Instance()) sounds->Play("stararrived");
    const int level = ActualLevel();
    // The unlock animation is left out past the last level and at the rooms level.
    if (level <= GameMaster::MAX_LEVEL && level != GameMaster::LEVEL_UNLOCK_ROOMS) StartCoroutine(PlayButtonAnimation());
}

void CanvasManager::PlayButtonAnim() { StartCoroutine(PlayButtonAnimation()); }

// The button's clip starts after 0.4 s, and the sound and particles follow at 0.8 s. The effect's
// object is activated before Play, as it may be inactive until then.
engine::Routine CanvasManager::PlayButtonAnimation() {
    co_await engine::WaitForSeconds{0.4f};
    if (playButtonAnim) {
        playButtonAnim->Stop();
        playButtonAnim->Play();
    }
    co_await engine::WaitForSeconds{0.4f};
    if (auto* sounds = SoundManager::Instance()) sounds->Play("playunlocked");
    if (playButtonFX) {
        playButtonFX->gameObject()->SetActive(true);
        playButtonFX->Play();
    }
}

// Also swaps the button's caption, showing moreText in place of playText.
void CanvasManager::DisablePlayButton() {
    if (playButton) playButton->interactable = false;
    SetActive(moreText, true);
    SetActive(playText, false);
}

void CanvasManager::OutOfLifesButton() {
    auto* hearts = HeartsManager::Instance();
    if (!hearts || !LocalSaveManager::Instance()) return;
    // If the refill is refused the shop opens instead; if it succeeds the top bar is redrawn to
    // show the coins left.
    if (!hearts->RefillForCoins("Main")) {
        ShowPopup("shoppopup");
        return;
    }
    SetTopBarInfo();
}

// Signed in: a synchronisation; able to sign in: the sign-in popup; no cloud service: nothing.
void CanvasManager::SignInWithGoogle() {
    // A CloudSignIn in the scene takes precedence; the synchroniser is called directly only when
    // none is found.
    if (auto* signIn = engine::FindObjectOfType<CloudSignIn>()) signIn->Open();
    else if (auto* cloud = engine::FindObjectOfType<Vorn_CloudSaving>()) cloud->SignInGoogle();
}

void CanvasManager::ChangeLanguage(int id) {
    if (auto* locale = LocaleSelector::Instance()) locale->ChangeLocale(id);
}

}  // namespace VornBase
