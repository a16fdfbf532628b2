#pragma once
// Press feedback on a UI button: it swells while the pointer is down on it, and its looping
// animation pauses meanwhile so the two do not fight over the scale.
#include <string>

#include "engine/core/Component.h"

namespace VornBase {

class ButtonPressed : public engine::Component {
public:
    static constexpr float PRESSED_SCALE = 1.15f;

    bool HandlesPointer() const override { return true; }
    void OnPointerDown(const engine::PointerEventData&) override;
    void OnPointerUp(const engine::PointerEventData&) override;
    std::string TypeName() const override { return "VornBase.ButtonPressed"; }
};

}  // namespace VornBase
