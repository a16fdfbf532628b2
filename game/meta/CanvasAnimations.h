#pragma once
// Moves the main menu's bars out of view while the chest window is open and brings them back:
// the play button, the side button groups and the level badge shrink away, the top bar slides
// up and the bottom bar down.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/ui/UI.h"

namespace VornBase {

class CanvasAnimations : public engine::Component {
public:
    engine::Ref<engine::RectTransform> playButton, topBarGroup, leftButtonsGroup, rightButtonsGroup, downBarGroup,
        sphere;
    engine::AnimationCurve myCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);

    engine::Vector3 playButtonV{}, topBarGroupV{}, downBarGroupV{}, leftButtonsGroupV{}, rightButtonsGroupV{},
        sphereV{};

    static constexpr float HIDE_SECONDS = 0.35f;
    static constexpr float SHOW_SECONDS = 0.25f;
    static constexpr float BAR_DISTANCE = 600;

    void Awake() override;
    void StartHideAnimation();
    void StartShowAnimation();

    std::string TypeName() const override { return "VornBase.CanvasAnimations"; }

private:
    engine::Routine HideAnimation();
    engine::Routine ShowAnimation();
    void ScaleTo(const engine::Ref<engine::RectTransform>& rt, engine::Vector3 to, float seconds);
    void MoveTo(const engine::Ref<engine::RectTransform>& rt, engine::Vector2 to, float seconds);
};

}  // namespace VornBase
