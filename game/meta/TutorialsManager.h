#pragma once
// The rooms tutorial of the main menu: the first time the player stands at level 20 it points at
// the hammer counter, leads to the rooms page, opens room 1 and has the player build a first
// decoration. It runs once; the preference "tutorialRooms" marks it done.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/particles/UIParticleEffect.h"

namespace VornBase {

class PageSwiper;
class Room;
class RoomButton;
class RoomsController;

class TutorialsManager : public engine::Component {
public:
    static constexpr const char* TUTORIAL_ROOMS_KEY = "tutorialRooms";
    static constexpr float SHOW_DELAY = 0.5f;
    static constexpr float SWIPE_WAIT = 0.3f;
    static constexpr float OPEN_WAIT = 0.2f;
    static constexpr float STEP3_WAIT = 0.3f;

    // Main-menu group.
    engine::Ref<engine::GameObject> roomsTutorial, roomsBlackMask, hammerMask, roomsMask;
    engine::Ref<engine::GameObject> step1, step2, step1Bttn, step2Bttn;
    // Rooms-menu group.
    engine::Ref<engine::GameObject> roomsMenuTutorial, roomMaskSmall, roomMaskBig;
    engine::Ref<engine::GameObject> step1B, step2B, step3B;
    engine::Ref<engine::GameObject> step1bBttn, step2bBttn1, step2bBttn2, step2bBttn3, step2bBttn4, step2bBttn5,
        step3bBttn;
    // Others.
    engine::Ref<PageSwiper> swiper;
    engine::Ref<Room> room1Bttn;
    engine::Ref<engine::UIParticleEffect> playFX;
    engine::Ref<engine::GameObject> blockDownPanel, blockUpPanel;
    // Closing the tutorial closes the open room as the back button does.
    engine::Ref<RoomsController> roomsController;

    void CheckForTutorials();
    void Step1Button();
    void Step2Button();
    void Step1bButton();
    void Step2bButton(RoomButton* roomBttn);
    // The last button: everything the tutorial put up goes, room 1 closes, the strip is free
    // again on the home page, and the play button can be pressed.
    void Step3bButton();

    // The step whose hint is up, or whose button was pressed while the next one comes: "step1",
    // "step2", "step1b", "step2b", "step3b"; "" when the tutorial is not shown.
    std::string StepShown() const;

    std::string TypeName() const override { return "VornBase.TutorialsManager"; }

private:
    engine::Routine RoomsTut();
    engine::Routine Step2ButtonCoroutine();
    engine::Routine Step1bButtonCoroutine();
    engine::Routine Step2bButtonCoroutine(engine::Ref<RoomButton> roomBttn);
    void ShowBuildSteps(bool on);
    std::string step_;
};

}  // namespace VornBase
