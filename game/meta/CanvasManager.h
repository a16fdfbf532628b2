#pragma once
// The main menu's controller: the top bar, the lives counter, the play button with its provisional
// life, the lives refill for coins, and the arrival of a won level's stars. Chests, rooms and the
// menu tutorials join it later.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/ui/UI.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class CanvasManager : public Singleton<CanvasManager> {
public:
    engine::Ref<engine::Text> coinsCounterText;
    engine::Ref<engine::Text> actualLevelText;
    engine::Ref<engine::Text> hammersCounterText;
    engine::Ref<engine::Text> timeForNextHeartText;
    engine::Ref<engine::Text> heartLivesNum;
    engine::Ref<engine::Text> starsChestNum;
    engine::Ref<engine::GameObject> blockInputPanel;
    engine::Ref<engine::GameObject> hammersGroup;
    engine::Ref<engine::Button> playButton;
    engine::Ref<engine::GameObject> playText;
    engine::Ref<engine::GameObject> moreText;
    engine::Ref<engine::GameObject> fadeIn;
    engine::Ref<engine::GameObject> fadeOut;

    // Seconds between two stars arriving after a won level.
    static constexpr float STAR_ARRIVAL_INTERVAL = 0.4f;

    void Start() override;

    void SetTopBarInfo();
    void InitChestsStuff();
    void ChestsStuffFinished(bool roomsChest);
    void LoadLevelGame();
    void OutOfLifesButton();
    void DisablePlayButton();
    void OnStarArrived();

    std::string TypeName() const override { return "VornBase.CanvasManager"; }

private:
    engine::Routine DelayPlay();
    engine::Routine StarsArrive(int count);
    bool starting = false;
};

}  // namespace VornBase
