#pragma once
// A short-lived effect copy: grows from `startScale` to `endScale` and removes itself after
// `lifetime` seconds, so merge and card effects never pile up.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace VornBase {

class EffectLifetime : public engine::Component {
public:
    float lifetime = 0.6f;
    float startScale = 0.3f;
    float endScale = 1.2f;

    void Start() override;
    void Update() override;
    float age() const { return age_; }
    std::string TypeName() const override { return "VornBase.EffectLifetime"; }

private:
    float age_ = 0;
    engine::Vector3 base_{1, 1, 1};
};

}  // namespace VornBase
