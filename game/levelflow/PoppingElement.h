#pragma once
// A UI element that pops in: invisible when made, grown to its own size over a second.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Tween.h"
#include "engine/ui/UI.h"

namespace VornBase {

class PoppingElement : public engine::Component {
public:
    static constexpr float POP_SECONDS = 1.0f;

    // Without keys the pop uses the tweens' default easing.
    engine::AnimationCurve myCurve;
    engine::Ref<engine::RectTransform> myRect;

    void Awake() override;
    void Start() override;
    engine::Vector3 startScale() const { return startScale_; }
    std::string TypeName() const override { return "VornBase.PoppingElement"; }

private:
    engine::Vector3 startScale_{1, 1, 1};
};

}  // namespace VornBase
