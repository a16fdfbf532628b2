#pragma once
// The on-screen diagnostic console: on creation it hands its own text element to the managers
// that write diagnostic lines.
#include "engine/core/Component.h"

namespace VornBase {

class TempConsoleScript : public engine::Component {
public:
    void Awake() override;
};

}  // namespace VornBase
