#pragma once
// One picture of a room card: a wall, a lock, or part of a decoration. It pops in when its
// decoration is built, after a random delay, so the pictures of one decoration arrive staggered.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/ui/UI.h"

namespace VornBase {

class RoomObject : public engine::Component {
public:
    static constexpr float MIN_APPEAR_DELAY = 0.01f, MAX_APPEAR_DELAY = 0.6f;
    static constexpr float MIN_APPEAR_TIME = 0.15f, MAX_APPEAR_TIME = 0.35f;

    bool isWall = false;
    // Visible only while the room is locked.
    bool isLock = false;
    engine::Ref<engine::Image> myImage;
    float appearDelay = 0;
    engine::AnimationCurve appearCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    engine::Vector2 initialScale{1, 1};
    // The picture's own colour, remembered on creation: a tint multiplies it, so white shows the
    // picture as drawn.
    engine::Color baseColor = engine::Color::white();

    void Awake() override;
    void Start() override;

    engine::Routine AppearCor();
    void UnlockObject();
    void SetTint(engine::Color tint);
    // Duration of the running or last pop-in, for checks.
    float lastAppearTime() const { return appearTime_; }

    std::string TypeName() const override { return "VornBase.RoomObject"; }

private:
    void DrawDelay();
    bool delayDrawn_ = false;
    float appearTime_ = 0;
};

}  // namespace VornBase
