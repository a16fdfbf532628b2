/*
 * Adds a fixed turn to the local rotation each frame: speed 2 makes 180 degrees in 90 frames.
 */
#include "game/levelflow/RotatingLight.h"

#include "engine/core/Transform.h"

namespace VornBase {

void RotatingLight::Update() {
    engine::Transform* t = transform();
    t->localRotation = t->localRotation * engine::Quaternion::AngleAxis(speed, {0, 0, -1});
}

}  // namespace VornBase
