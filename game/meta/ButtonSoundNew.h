#pragma once
// Gives the button on its object a click sound, or plays its sound once when created.
#include <string>

#include "engine/core/Component.h"

namespace VornBase {

class ButtonSoundNew : public engine::Component {
public:
    bool playOnAwake = false;
    std::string soundId = "okbutton";

    void Awake() override;
    void OnDestroy() override;
    void PlaySound();

    std::string TypeName() const override { return "VornBase.ButtonSoundNew"; }

private:
    bool registered_ = false;
};

}  // namespace VornBase
