#pragma once
// One room card of the rooms list. A tap opens the current or a finished room large, with its
// build buttons; locked rooms (after the current one) stay tinted with a lock picture.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Tween.h"
#include "engine/ui/UI.h"
#include "game/meta/RoomButton.h"
#include "game/meta/RoomObject.h"

namespace VornBase {

class RoomsController;

class Room : public engine::Component {
public:
    static constexpr float OPEN_SCALE = 2.0f;
    static constexpr float MOVE_TIME = 0.5f;

    std::vector<engine::Ref<RoomObject>> roomObjects;
    // In buttonID order, 0 to 4.
    std::vector<engine::Ref<RoomButton>> roomButtons;
    engine::Ref<RoomsController> myController;
    engine::Color lockedWallColor{0.42f, 0.44f, 0.5f, 1};
    engine::Color lockedObjectColor{0.23f, 0.24f, 0.29f, 1};
    engine::Ref<engine::RectTransform> Content;
    engine::Ref<engine::RectTransform> RoomScroll;
    engine::AnimationCurve myCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    engine::AnimationCurve myCurve2 = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    engine::Ref<engine::RectTransform> myRectT;
    engine::Vector2 myPosition{};
    bool roomUnlocked = false;
    bool touched = false;

    void Start() override;

    void ButtonPressed();
    void BackButtonPressed();
    void BlockRoom();
    void UnlockPartialRoom();
    void UnlockFullRoom();
    void LockHammerButtons();

    std::string TypeName() const override { return "VornBase.Room"; }

private:
    void TakeRect();
    // Lock pictures hidden, every other picture as drawn.
    void ShowUnlockedPictures();
    // Moves the card under `parent` where it stands on screen now, then eases its scale and
    // anchored position to the targets.
    void MoveCard(engine::Transform* parent, float scale, engine::Vector2 position);
    bool rectTaken_ = false;
};

}  // namespace VornBase
