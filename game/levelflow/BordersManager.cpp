/*
 * Places the play area's walls and background once, in Start, by converting screen points to world
 * points through the main camera. Each object is moved along one axis, x for the sides and z for
 * top and bottom, and keeps its other coordinates. References that are not set are skipped.
 */
#include "game/levelflow/BordersManager.h"

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace VornBase {

namespace {

void SetWorldX(engine::GameObject* go, float x) {
    engine::Vector3 p = go->transform()->position();
    p.x = x;
    go->transform()->SetPosition(p);
}

void SetWorldZ(engine::GameObject* go, float z) {
    engine::Vector3 p = go->transform()->position();
    p.z = z;
    go->transform()->SetPosition(p);
}

}  // namespace

// Finds the pivot inside the rectangle: x 100, width 200 and pivot 0.5 give 200. Without a canvas
// that point is returned unconverted.
engine::Vector3 BordersManager::ScreenPosition(const engine::RectTransform& rect) {
    const engine::Rect r = rect.WorldRect();
    const engine::Vector2 pivot{r.x + r.width * rect.pivot.x, r.y + r.height * rect.pivot.y};
    const engine::Canvas* canvas = rect.canvas();
    const engine::Vector2 screen = canvas ? canvas->CanvasToScreen(pivot) : pivot;
    return {screen.x, screen.y, 0};
}

void BordersManager::Start() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) {
        engine::Log::Warning("BordersManager: no main camera; the play area keeps its borders");
        return;
    }
    const float w = float(engine::Screen::width);
    if (left) SetWorldX(left.raw(), cam->ScreenToWorldPoint({0, 0, 0}).x - SIDE_MARGIN);
    if (right) SetWorldX(right.raw(), cam->ScreenToWorldPoint({w, 0, 0}).x + SIDE_MARGIN);
    if (upCollider && cardsObject)
        SetWorldZ(upCollider.raw(), cam->ScreenToWorldPoint(ScreenPosition(*cardsObject)).z + UP_OFFSET);
    if (downBar) {
        // Both objects hang off the same bar position: at z -6 the collider lands at -4.4 and the
        // background at -3.4.
        const float f = cam->ScreenToWorldPoint(ScreenPosition(*downBar)).z;
        if (downCollider) SetWorldZ(downCollider.raw(), f + DOWN_OFFSET);
        if (itemsBG) SetWorldZ(itemsBG.raw(), f + ITEMS_BG_OFFSET);
    }
}

}  // namespace VornBase
