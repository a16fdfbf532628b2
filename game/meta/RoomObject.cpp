/*
 * Pops a picture in by easing its scale to the size remembered in Awake after a random wait, and
 * tints it from the colour remembered there.
 */
#include "game/meta/RoomObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

namespace VornBase {

void RoomObject::Awake() {
    if (!myImage) myImage = GetComponent<engine::Image>();
    if (myImage) baseColor = myImage->color;
    initialScale = {transform()->localScale.x, transform()->localScale.y};
}

void RoomObject::Start() { DrawDelay(); }

void RoomObject::DrawDelay() {
    appearDelay = engine::Random::Range(MIN_APPEAR_DELAY, MAX_APPEAR_DELAY);
    delayDrawn_ = true;
}

engine::Routine RoomObject::AppearCor() {
    // A picture hidden since the scene was built has not had its first frame yet.
    if (!delayDrawn_) DrawDelay();
    co_await engine::WaitForSeconds{appearDelay};
    // Drawn at each pop-in, while the delay drawn earlier is reused.
    appearTime_ = engine::Random::Range(MIN_APPEAR_TIME, MAX_APPEAR_TIME);
    engine::Tweens::Scale(transform(), {initialScale.x, initialScale.y, 0}, appearTime_)->SetEase(appearCurve);
}

void RoomObject::UnlockObject() { StartCoroutine(AppearCor()); }

void RoomObject::SetTint(engine::Color tint) {
    if (!myImage) return;
    // Starts from baseColor, not from the colour on show, so repeated tints do not add up: 0.5
    // under a tint of 0.42 gives 0.21 every time.
    myImage->color = {baseColor.r * tint.r, baseColor.g * tint.g, baseColor.b * tint.b, baseColor.a * tint.a};
}

}  // namespace VornBase
