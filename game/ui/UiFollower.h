#pragma once
// Keeps its rectangle over another UI element, on any canvas: a tutorial's highlight or a step
// button stays on the control it points at while that control moves, grows or the window changes.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class UiFollower : public engine::Component {
public:
    engine::Ref<engine::RectTransform> target;
    // Canvas units added on each side.
    engine::Vector2 padding{0, 0};

    void OnEnable() override { Follow(); }
    void LateUpdate() override { Follow(); }
    void Follow();

    std::string TypeName() const override { return "VornBase.UiFollower"; }
};

}  // namespace VornBase
