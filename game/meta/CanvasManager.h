#pragma once
// The main menu's controller: the top bar, the lives counter, the play button with its provisional
// life and its unlock animation, the lives refill for coins, the chest window, and the arrival of
// a won level's stars into the stars chest.
#include <string>

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/particles/UIParticleEffect.h"
#include "engine/ui/UI.h"
#include "game/persistence/RecordDisplay.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class CanvasAnimations;
class ChestsManager;
class RoomsController;
class TutorialsManager;

class CanvasManager : public Singleton<CanvasManager>, public RecordDisplay {
public:
    engine::Ref<engine::Text> coinsCounterText;
    engine::Ref<engine::Text> actualLevelText;
    engine::Ref<engine::Text> hammersCounterText;
    engine::Ref<engine::Text> timeForNextHeartText;
    engine::Ref<engine::Text> heartLivesNum;
    engine::Ref<engine::Text> starsChestNum;
    engine::Ref<engine::Text> console;
    engine::Ref<engine::GameObject> blockInputPanel;
    engine::Ref<engine::GameObject> hammersGroup;
    engine::Ref<engine::GameObject> chestPanel;
    engine::Ref<engine::Button> playButton;
    engine::Ref<engine::GameObject> playText;
    engine::Ref<engine::GameObject> moreText;
    engine::Ref<engine::Animation> playButtonAnim;
    engine::Ref<engine::UIParticleEffect> playButtonFX;
    engine::Ref<engine::GameObject> fadeIn;
    engine::Ref<engine::GameObject> fadeOut;
    engine::Ref<engine::Image> chestOpen, chestClosed;
    std::string chestClosedBlue, chestOpenBlue;
    std::string chestClosedPink, chestOpenPink;
    std::string chestClosedBrown, chestOpenBrown;
    // The chest window's opening; the window itself is the object it plays on.
    engine::Ref<engine::Animation> starsChestCanvasAnim;
    engine::Ref<engine::GameObject> signInGoogleBttn;
    engine::Ref<ChestsManager> chestsMng;
    engine::Ref<CanvasAnimations> myAnimations;
    engine::Ref<TutorialsManager> tutorialsManager;
    engine::Ref<RoomsController> roomsController;
    // Set by the rooms page when its tutorial is in the scene: at the rooms level the tutorial,
    // not the end of the return sequence, hands the play button back.
    bool roomsTutorialInScene = false;

    static constexpr float CHEST_WINDOW_SECONDS = 0.3f;

    void Start() override;

    void SetTopBarInfo() override;
    void SetRooms() override;
    void InitChestsStuff();
    void ChestsStuffFinished(bool roomsChest);
    void OpenCloseChestWin(bool status, bool levelChest, bool roomChest);
    void LoadLevelGame();
    void StarsChestButton();
    void LevelChestButton();
    void HideCanvasElements();
    void ShowCanvasElements();
    void OnStarArrived();
    void OnLevelArrived();
    void PlayButtonAnim();
    void DisablePlayButton();
    void OutOfLifesButton();
    void SignInWithGoogle();
    void ChangeLanguage(int id);

    std::string TypeName() const override { return "VornBase.CanvasManager"; }

private:
    engine::Routine DelayPlay();
    engine::Routine PlayButtonAnimation();
    bool RoomsTutorialLeads() const;
    bool starting = false;
};

}  // namespace VornBase
