#pragma once
// Network-time probe: each release of the finger shows the fetched date and time in a text.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class Test : public engine::Component {
public:
    engine::Ref<engine::Text> datetimeText;

    void Update() override;
    std::string TypeName() const override { return "VornBase.Test"; }
};

}  // namespace VornBase
