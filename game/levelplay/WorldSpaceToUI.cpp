/*
 * Viewport coordinates are fractions of the view, so the projected point goes straight into both
 * anchors of the picture, which is enabled only once placed.
 */
#include "game/levelplay/WorldSpaceToUI.h"

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace VornBase {

void WorldSpaceToUI::Update() {
    engine::Camera* cam = engine::Camera::main();
    if (!starPic || !cam) return;
    engine::Vector3 p = transform()->position();
    p.z = 0;
    engine::Vector3 v = cam->WorldToViewportPoint(p);
    if (auto* rect = starPic->rectTransform()) rect->anchorMin = rect->anchorMax = {v.x, v.y};
    starPic->SetEnabled(true);
}

}  // namespace VornBase
