/*
 * Awake saves the element's scale before zeroing it, and Start tweens x and y back up to the saved
 * values, so Awake has to run first.
 */
#include "game/levelflow/PoppingElement.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace VornBase {

void PoppingElement::Awake() {
    myRect = GetComponent<engine::RectTransform>();
    startScale_ = transform()->localScale;
    transform()->localScale = {0, 0, 0};
}

void PoppingElement::Start() {
    auto tween = engine::Tweens::Scale(transform(), {startScale_.x, startScale_.y, 0}, POP_SECONDS);
    if (!myCurve.keys.empty()) tween->SetEase(myCurve);
}

}  // namespace VornBase
