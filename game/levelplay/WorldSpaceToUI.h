#pragma once
// Pins a UI picture to the screen point of this object's world position (taken at z = 0).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class WorldSpaceToUI : public engine::Component {
public:
    engine::Ref<engine::Image> starPic;

    void Update() override;
    std::string TypeName() const override { return "VornBase.WorldSpaceToUI"; }
};

}  // namespace VornBase
