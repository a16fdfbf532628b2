/*
 * Hides and restores the menu elements around a layout remembered in Awake. Scaled elements shrink
 * to zero and return to their saved scale, while the two bars slide between their saved anchored
 * positions and a point off to the side. Awake must therefore run before the first hide, or the
 * hidden state would be saved as the layout to return to.
 */
#include "game/meta/CanvasAnimations.h"

#include "engine/core/GameObject.h"

namespace VornBase {

using engine::Vector2;
using engine::Vector3;

namespace {
// An unassigned element gets a harmless default, as ScaleTo and MoveTo skip it later anyway.
Vector3 Scale(const engine::Ref<engine::RectTransform>& rt) { return rt ? rt->transform()->localScale : Vector3{1, 1, 1}; }
Vector3 Anchored(const engine::Ref<engine::RectTransform>& rt) {
    return rt ? Vector3{rt->anchoredPosition.x, rt->anchoredPosition.y, 0} : Vector3{};
}
}  // namespace

void CanvasAnimations::Awake() {
    playButtonV = Scale(playButton);
    topBarGroupV = Anchored(topBarGroup);
    downBarGroupV = Anchored(downBarGroup);
    leftButtonsGroupV = Scale(leftButtonsGroup);
    rightButtonsGroupV = Scale(rightButtonsGroup);
    sphereV = Scale(sphere);
}

void CanvasAnimations::ScaleTo(const engine::Ref<engine::RectTransform>& rt, Vector3 to, float seconds) {
    if (!rt) return;
    engine::Tweens::Scale(rt->transform(), to, seconds)->SetEase(myCurve);
}

void CanvasAnimations::MoveTo(const engine::Ref<engine::RectTransform>& rt, Vector2 to, float seconds) {
    if (!rt) return;
    // The tween outlives this call, so the lambda holds its own Ref and checks it at each step in
    // case the element has been destroyed meanwhile.
    engine::Ref<engine::RectTransform> target = rt;
    engine::Tweens::Value(rt->gameObject(), rt->anchoredPosition, to, seconds, [target](Vector2 v) {
        if (target) target->anchoredPosition = v;
    })->SetEase(myCurve);
}

void CanvasAnimations::StartHideAnimation() { StartCoroutine(HideAnimation()); }
void CanvasAnimations::StartShowAnimation() { StartCoroutine(ShowAnimation()); }

engine::Routine CanvasAnimations::HideAnimation() {
    const float s = HIDE_SECONDS;
    ScaleTo(playButton, {0, 0, 0}, s);
    // Only y changes: a top bar at (20, -50) goes to (20, 600), and the bottom bar goes to -600.
    if (topBarGroup) MoveTo(topBarGroup, {topBarGroup->anchoredPosition.x, BAR_DISTANCE}, s);
    if (downBarGroup) MoveTo(downBarGroup, {downBarGroup->anchoredPosition.x, -BAR_DISTANCE}, s);
    ScaleTo(leftButtonsGroup, {0, 0, 0}, s);
    ScaleTo(rightButtonsGroup, {0, 0, 0}, s);
    ScaleTo(sphere, {0, 0, 0}, s);
    // The tweens run by themselves; this wait only makes the routine last as long as they do.
    co_await engine::WaitForSeconds{s};
}

engine::Routine CanvasAnimations::ShowAnimation() {
    const float s = SHOW_SECONDS;
    ScaleTo(playButton, {playButtonV.x, playButtonV.y, 0}, s);
    MoveTo(topBarGroup, {topBarGroupV.x, topBarGroupV.y}, s);
    MoveTo(downBarGroup, {downBarGroupV.x, downBarGroupV.y}, s);
    ScaleTo(leftButtonsGroup, leftButtonsGroupV, s);
    ScaleTo(rightButtonsGroup, rightButtonsGroupV, s);
    ScaleTo(sphere, sphereV, s);
    co_await engine::WaitForSeconds{s};
}

}  // namespace VornBase
