/*
 * Release sets the scale to exactly 1, not to the value before the press, and then lets the
 * animator run again; a button without an animator only changes its scale.
 */
#include "game/levelflow/ButtonPressed.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace VornBase {

void ButtonPressed::OnPointerDown(const engine::PointerEventData&) {
    transform()->localScale = {PRESSED_SCALE, PRESSED_SCALE, PRESSED_SCALE};
    if (auto* anim = GetComponent<engine::Animator>()) anim->SetEnabled(false);
}

void ButtonPressed::OnPointerUp(const engine::PointerEventData&) {
    transform()->localScale = {1, 1, 1};
    if (auto* anim = GetComponent<engine::Animator>()) anim->SetEnabled(true);
}

}  // namespace VornBase
