#pragma once
// The settings panel: music on or off, sound effects on or off, and the language popup.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class SettingsManager : public engine::Component {
public:
    engine::Color enabledColor{0.30f, 0.74f, 0.36f, 1};
    engine::Color disabledColor{0.62f, 0.62f, 0.66f, 1};
    engine::Ref<engine::Image> musicImg, fxImg;

    void Start() override;
    void MusicButton(bool main);
    void FXButton();
    void ShowLanguagePopup();

    std::string TypeName() const override { return "VornBase.SettingsManager"; }
};

}  // namespace VornBase
