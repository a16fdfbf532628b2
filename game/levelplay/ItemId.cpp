#include "game/levelplay/ItemId.h"

#include "engine/assets/MeshRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace VornBase {

void ItemId::Update() {
    // Only the position changes: velocity, rotation and the level's lists stay as they are.
    engine::Transform* t = transform();
    if (IsOutOfBounds(t->localPosition)) t->localPosition = RESET_POSITION;
    // The bar floats above the play area: its items' shadows would land far up the floor.
    // A copy of a template starts with the template's renderer cached: look again.
    if (!renderer_ || renderer_->gameObject() != gameObject())
        renderer_ = engine::Ref<engine::MeshRenderer>(GetComponent<engine::MeshRenderer>());
    if (renderer_) renderer_->castShadows = !isInTileBar;
}

}  // namespace VornBase
