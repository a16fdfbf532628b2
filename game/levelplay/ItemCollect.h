#pragma once
// Picks an item into the tile bar when the player taps it (press and release over its collider).
#include "engine/core/Component.h"

namespace VornBase {

class ItemCollect : public engine::Component {
public:
    void OnMouseUpAsButton() override;
    std::string TypeName() const override { return "VornBase.ItemCollect"; }
};

}  // namespace VornBase
