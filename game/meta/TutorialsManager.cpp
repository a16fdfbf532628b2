/*
 * Leads the player to a first build by swapping hints, masks and buttons, one step per press.
 * CheckForTutorials starts the chain, and the step buttons then hide their own hint and put up the
 * next, through a coroutine where a swipe or an opening room needs time. step_ follows along so
 * that StepShown can report the position. Step3bButton clears everything away and gives the menu
 * back.
 */
#include "game/meta/TutorialsManager.h"

#include "engine/storage/Prefs.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/PageSwiper.h"
#include "game/meta/Room.h"
#include "game/meta/RoomButton.h"
#include "game/meta/RoomsController.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"

namespace VornBase {

namespace {
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }
constexpr int HOME_PAGE = 3;
constexpr int ROOMS_PAGE = 2;
}  // namespace

void TutorialsManager::CheckForTutorials() {
    auto* save = LocalSaveManager::Instance();
    // Exactly this level, not from it on: a player already past it does not get the tutorial.
    if (!save || save->dadesLocals.actualLevel != GameMaster::LEVEL_UNLOCK_ROOMS) return;
    if (engine::PlayerPrefs::HasKey(TUTORIAL_ROOMS_KEY)) return;
    StartCoroutine(RoomsTut());
}

engine::Routine TutorialsManager::RoomsTut() {
    co_await engine::WaitForSeconds{SHOW_DELAY};
    SetActive(roomsTutorial, true);
    step_ = "step1";
}

void TutorialsManager::Step1Button() {
    SetActive(step1, false);
    SetActive(step1Bttn, false);
    SetActive(hammerMask, false);
    SetActive(step2, true);
    SetActive(step2Bttn, true);
    SetActive(roomsMask, true);
    step_ = "step2";
}

void TutorialsManager::Step2Button() { StartCoroutine(Step2ButtonCoroutine()); }

engine::Routine TutorialsManager::Step2ButtonCoroutine() {
    SetActive(step2, false);
    SetActive(step2Bttn, false);
    SetActive(roomsMask, false);
    if (swiper) swiper->SwipeWithButton(ROOMS_PAGE);
    // Both panels stay up through the remaining steps; Step3bButton takes them down.
    SetActive(blockDownPanel, true);
    SetActive(blockUpPanel, true);
    co_await engine::WaitForSeconds{SWIPE_WAIT};
    // Switched off only after the wait, which gives the swipe time to reach the rooms page. From
    // then on the player cannot swipe away from the tutorial.
    if (swiper) swiper->SetEnabled(false);
    SetActive(roomsMenuTutorial, true);
    SetActive(roomsBlackMask, false);
    step_ = "step1b";
}

void TutorialsManager::Step1bButton() { StartCoroutine(Step1bButtonCoroutine()); }

engine::Routine TutorialsManager::Step1bButtonCoroutine() {
    SetActive(roomMaskSmall, false);
    SetActive(step1B, false);
    SetActive(step1bBttn, false);
    SetActive(roomMaskBig, true);
    // The room has to be open before the build buttons appear, because RoomButton::Build does
    // nothing without an active room.
    if (room1Bttn) room1Bttn->ButtonPressed();
    co_await engine::WaitForSeconds{OPEN_WAIT};
    SetActive(step2B, true);
    ShowBuildSteps(true);
    step_ = "step2b";
}

void TutorialsManager::ShowBuildSteps(bool on) {
    for (const auto* b : {&step2bBttn1, &step2bBttn2, &step2bBttn3, &step2bBttn4, &step2bBttn5}) SetActive(*b, on);
}

void TutorialsManager::Step2bButton(RoomButton* roomBttn) {
    StartCoroutine(Step2bButtonCoroutine(engine::Ref<RoomButton>(roomBttn)));
}

engine::Routine TutorialsManager::Step2bButtonCoroutine(engine::Ref<RoomButton> roomBttn) {
    // Marked done before the build, so the tutorial never comes back once the player got here.
    engine::PlayerPrefs::SetInt(TUTORIAL_ROOMS_KEY, 1);
    engine::PlayerPrefs::Save();
    if (roomBttn) roomBttn->Build();
    SetActive(step2B, false);
    ShowBuildSteps(false);
    co_await engine::WaitForSeconds{STEP3_WAIT};
    SetActive(step3B, true);
    step_ = "step3b";
    // A second wait lets the hint stand alone first: it appears 0.3 seconds after the build, its
    // button at 0.6.
    co_await engine::WaitForSeconds{STEP3_WAIT};
    SetActive(step3bBttn, true);
    if (playFX) playFX->Play();
}

void TutorialsManager::Step3bButton() {
    // Stops pending waits first, or one of them could put a hint or button back after the clean-up
    // below.
    StopAllCoroutines();
    for (const auto* go : {&roomsTutorial, &roomsBlackMask, &hammerMask, &roomsMask, &step1, &step2, &step1Bttn,
                           &step2Bttn, &roomsMenuTutorial, &roomMaskSmall, &roomMaskBig, &step1B, &step2B, &step3B,
                           &step1bBttn, &step3bBttn, &blockDownPanel, &blockUpPanel})
        SetActive(*go, false);
    ShowBuildSteps(false);
    step_.clear();
    // BackClicked returns early when no room is open and then leaves the swiper off, so the swiper
    // is enabled separately below before it is sent to the home page.
    if (roomsController) roomsController->BackClicked();
    if (swiper) {
        swiper->SetEnabled(true);
        swiper->SwipeWithButton(HOME_PAGE);
    }
    auto* save = LocalSaveManager::Instance();
    if (auto* menu = CanvasManager::Instance(); menu && menu->playButton && save &&
                                                save->dadesLocals.actualLevel <= GameMaster::MAX_LEVEL)
        menu->playButton->interactable = true;
}

std::string TutorialsManager::StepShown() const {
    // The panels decide, not step_ alone: if neither group is visible, also because a parent is
    // hidden, the answer is empty whatever step_ still holds.
    return Shown(roomsTutorial) || Shown(roomsMenuTutorial) ? step_ : "";
}

}  // namespace VornBase
