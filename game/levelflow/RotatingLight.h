#pragma once
// Turns its object about its own backward axis by a fixed angle every frame (light rays behind a
// prize). The turn is per frame, so it spins faster on a faster display.
#include <string>

#include "engine/core/Component.h"

namespace VornBase {

class RotatingLight : public engine::Component {
public:
    float speed = 0;  // degrees per frame

    void Update() override;
    std::string TypeName() const override { return "VornBase.RotatingLight"; }
};

}  // namespace VornBase
