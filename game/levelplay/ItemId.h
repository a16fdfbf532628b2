#pragma once
// Identity of a collectable item: items with equal ids match. Also puts back an item that has left
// the play area.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class MeshRenderer;
}

namespace VornBase {

class ItemId : public engine::Component {
public:
    int32_t id = 0;
    // True while the bar pulls the item to its slot.
    bool isInTileBar = false;
    // The flat picture on objective cards and in the letter row ("item:<id>").
    std::string propImage;
    // Uniform scale while in the bar.
    float smallSize = 0.5f;

    // Where a lost item is put back; it lies inside the play area's walls.
    static constexpr engine::Vector3 RESET_POSITION{0, 0, -5};
    // Outside the play area: off the left, below the bar, above the cards, or through the floor on
    // the right.
    static bool IsOutOfBounds(engine::Vector3 local) {
        return local.x < -5.3f || local.z < -13.0f || local.z > 9.0f || (local.x > 3.3f && local.y < -10.0f);
    }

    void Update() override;
    std::string TypeName() const override { return "VornBase.ItemId"; }

private:
    engine::Ref<engine::MeshRenderer> renderer_;
};

}  // namespace VornBase
