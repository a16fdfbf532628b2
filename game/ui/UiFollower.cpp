/*
 * Lays this object's RectTransform over the target's world rectangle, on enabling and again in
 * LateUpdate, after the frame's ordinary updates. Nothing is changed while the target, either
 * canvas or the own RectTransform is missing.
 */
#include "game/ui/UiFollower.h"

#include "engine/core/GameObject.h"

namespace VornBase {

void UiFollower::Follow() {
    auto* own = GetComponent<engine::RectTransform>();
    if (!own || !target) return;
    engine::Canvas* from = target->canvas();
    engine::Canvas* to = own->canvas();
    if (!from || !to) return;
    const engine::Rect r = target->WorldRect();
    // Through screen pixels, as the two canvases may scale differently.
    const engine::Vector2 lo = to->ScreenToCanvas(from->CanvasToScreen(r.min()));
    const engine::Vector2 hi = to->ScreenToCanvas(from->CanvasToScreen(r.max()));
    engine::Rect parent{0, 0, to->CanvasSize().x, to->CanvasSize().y};
    if (const engine::Transform* p = transform()->parent())
        if (auto* prt = p->gameObject()->GetComponent<engine::RectTransform>()) parent = prt->WorldRect();
    own->anchorMin = own->anchorMax = {0, 0};
    own->pivot = {0.5f, 0.5f};
    // Offsets count from the parent's corner, where both anchors sit. With lo.x 100, hi.x 300,
    // parent.x 50 and padding.x 10, the centre lands at 150 and the width is 220.
    own->anchoredPosition = {(lo.x + hi.x) * 0.5f - parent.x, (lo.y + hi.y) * 0.5f - parent.y};
    own->sizeDelta = {hi.x - lo.x + 2 * padding.x, hi.y - lo.y + 2 * padding.y};
}

}  // namespace VornBase
