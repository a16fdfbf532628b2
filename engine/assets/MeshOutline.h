#pragma once
// A coloured outline around an object's mesh, drawn over everything in the window. Data only:
// the item highlight switches it on and off, headless runs read it.
#include "engine/core/Component.h"

namespace engine {

class MeshOutline : public Component {
public:
    Color OutlineColor = Color::white();
    float OutlineWidth = 2.0f;  // pixels at the reference resolution (1080 wide)
    std::string TypeName() const override { return "MeshOutline"; }
};

}  // namespace engine
