#include "game/levelplay/ItemId.h"

#include "engine/core/Transform.h"

namespace VornBase {

void ItemId::Update() {
    // Only the position changes: velocity, rotation and the level's lists stay as they are.
    engine::Transform* t = transform();
    if (IsOutOfBounds(t->localPosition)) t->localPosition = RESET_POSITION;
}

}  // namespace VornBase
