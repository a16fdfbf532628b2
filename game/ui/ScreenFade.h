#pragma once
// A full-screen overlay that plays its fade whenever it is shown (scene fade-in and fade-out).
// Real time, so it also plays while the level is paused.
#include "engine/core/Component.h"

namespace VornBase {

class ScreenFade : public engine::Component {
public:
    float fromAlpha = 1.0f;
    float toAlpha = 0.0f;
    float duration = 0.3f;
    // A fade-in hides itself at the end so it never sits over the screen.
    bool hideWhenDone = true;

    void OnEnable() override;

    std::string TypeName() const override { return "VornBase.ScreenFade"; }
};

}  // namespace VornBase
