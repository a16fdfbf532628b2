#include "engine/ui/HorizontalLayoutGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

Vector2 LocalRectSize(const RectTransform& rt) {
    const Rect r = rt.WorldRect();
    float sx = 1, sy = 1;
    if (!rt.gameObject()->GetComponent<Canvas>()) {
        // Starts at the rectangle itself and stops short of the canvas. A world width of 100 under
        // a parent scaled by 0.5 gives 200 here.
        for (const Transform* q = rt.transform(); q && !q->gameObject()->GetComponent<Canvas>(); q = q->parent()) {
            sx *= q->localScale.x;
            sy *= q->localScale.y;
        }
    }
    return {sx != 0 ? r.width / sx : 0.0f, sy != 0 ? r.height / sy : 0.0f};
}

std::vector<RectTransform*> HorizontalLayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    CollectChildren(out);
    return out;
}

void HorizontalLayoutGroup::CollectChildren(std::vector<RectTransform*>& out) const {
    out.clear();
    for (Transform* ch : transform()->children()) {
        GameObject* go = ch->gameObject();
        if (!go->activeSelf() || go->IsDestroyRequested()) continue;
        auto* rt = go->GetComponent<RectTransform>();
        if (!rt) continue;
        if (auto* le = go->GetComponent<LayoutElement>(); le && le->enabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    if (reverseArrangement) std::reverse(out.begin(), out.end());
}

namespace {
float AlignX(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter: return 0.5f;
        case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight: return 1.0f;
        default: return 0.0f;
    }
}
// 0 = top, 1 = bottom, measured downwards from the top edge as the padding is.
float AlignY(TextAnchor a) {
    switch (a) {
        case TextAnchor::MiddleLeft: case TextAnchor::MiddleCenter: case TextAnchor::MiddleRight: return 0.5f;
        case TextAnchor::LowerLeft: case TextAnchor::LowerCenter: case TextAnchor::LowerRight: return 1.0f;
        default: return 0.0f;
    }
}

// Places a child with its left (axis 0) or top (axis 1) edge `pos` in from the parent's
// left/top edge, anchored there.
void Place(RectTransform& rt, int axis, float pos, float size) {
    // Anchored positions refer to the pivot, so the pivot's share of the size is added: pos 10,
    // size 40 and pivot 0.5 give x = 30. Vertically y grows upwards and the pivot counts from the
    // bottom, so the same numbers give -30.
    if (axis == 0) {
        rt.anchorMin.x = rt.anchorMax.x = 0;
        rt.anchoredPosition.x = pos + size * rt.pivot.x;
    } else {
        rt.anchorMin.y = rt.anchorMax.y = 1;
        rt.anchoredPosition.y = -pos - size * (1 - rt.pivot.y);
    }
}
}  // namespace

void HorizontalLayoutGroup::Rebuild() {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    CollectChildren(kids_);  // kept between frames: a layout every frame allocates nothing
    const auto& kids = kids_;
    if (kids.empty()) return;
    const Vector2 area = LocalRectSize(*self);

    // Along the row. A child's size is its own unless the group controls it; a forced expansion
    // makes every child flexible, so spare width becomes equal extra cells.
    float totalMin = padding.horizontal() - spacing, totalFlex = 0;
    for (auto* rt : kids) {
        totalMin += rt->sizeDelta.x + spacing;
        totalFlex += childForceExpandWidth ? 1.0f : 0.0f;
    }
    const float alignX = AlignX(childAlignment);
    float pos = padding.left;
    float perFlex = 0;
    const float surplus = area.x - totalMin;
    if (surplus > 0) {
        if (totalFlex == 0) pos = padding.left + surplus * alignX;
        else perFlex = surplus / totalFlex;
    }
    for (auto* rt : kids) {
        const float own = rt->sizeDelta.x;
        const float cell = own + (childForceExpandWidth ? perFlex : 0.0f);
        if (childControlWidth) {
            rt->sizeDelta.x = cell;
            Place(*rt, 0, pos, cell);
        } else {
            Place(*rt, 0, pos + (cell - own) * alignX, own);
        }
        pos += cell + spacing;
    }

    // Across the row: each child inside the padding, aligned on its own.
    const float alignY = AlignY(childAlignment);
    const float inner = area.y - padding.vertical();
    for (auto* rt : kids) {
        const float own = rt->sizeDelta.y;
        const float hi = childForceExpandHeight ? area.y : own;
        const float need = childControlHeight ? std::max(inner, 0.0f) : inner < own ? own : std::min(inner, hi);
        const float start = padding.top + (area.y - (need + padding.vertical())) * alignY;
        if (childControlHeight) {
            rt->sizeDelta.y = need;
            Place(*rt, 1, start, need);
        } else {
            Place(*rt, 1, start + (need - own) * alignY, own);
        }
    }
}

}  // namespace engine
