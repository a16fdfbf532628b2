#pragma once
// Keeps its object alive across scene changes (the loading scene's managers carry it).
#include "engine/core/Component.h"

namespace VornBase {

class DoNotDestroy : public engine::Component {
public:
    void Start() override;
};

}  // namespace VornBase
