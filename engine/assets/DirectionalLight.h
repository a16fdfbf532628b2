#pragma once
// The scene's sun: the renderer lights the scene along the forward axis of the first active one.
// Data only, so headless scenes carry it too.
#include "engine/core/Component.h"

namespace engine {

class DirectionalLight : public Component {
public:
    std::string TypeName() const override { return "DirectionalLight"; }
};

}  // namespace engine
