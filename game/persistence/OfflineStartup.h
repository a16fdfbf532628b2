#pragma once
// The start-up of the loading scene while the game has no cloud copy to synchronise with: load or
// create the local record, start analytics, and hand over after the offline wait.
#include "engine/core/Component.h"

namespace VornBase {

class OfflineStartup : public engine::Component {
public:
    // As after a failed connection probe.
    float handOverDelay = 3.0f;

    void Start() override;

    std::string TypeName() const override { return "VornBase.OfflineStartup"; }
};

}  // namespace VornBase
