#pragma once
// The combo bar of a combo level: shows the combo multiplier while the bar runs down, and ends the
// combo when it is empty.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class ComboBarController : public engine::Component {
public:
    engine::Ref<engine::Image> filledComboBar;
    // Carries the animator whose "hit" drives the text's hit animation.
    engine::Ref<engine::Text> comboText;
    // Seconds for a full bar to empty.
    float speed = 1;

    void Start() override;
    void Update() override;
    // A merge that keeps the combo going fills the bar again.
    void Refill();

    std::string TypeName() const override { return "VornBase.ComboBarController"; }

private:
    int shownCounter_ = -1;
};

}  // namespace VornBase
