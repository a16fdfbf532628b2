#pragma once
// The beat shared by the level's warnings: 0 at rest, 1 at the peak of each pulse.
#include <cmath>

#include "engine/core/Math.h"

namespace VornBase {

struct WarningPulse {
    static constexpr float PULSES_PER_SECOND = 2.0f;
    // Never fully calm while warning, so the colour reads even between beats.
    static constexpr float LOW = 0.45f;

    static float At(float seconds) {
        const float beat = 0.5f - 0.5f * std::cos(seconds * PULSES_PER_SECOND * 2.0f * float(M_PI));
        return LOW + (1.0f - LOW) * beat;
    }
    static engine::Color Mix(engine::Color calm, engine::Color alarm, float k) {
        return {engine::Mathf::Lerp(calm.r, alarm.r, k), engine::Mathf::Lerp(calm.g, alarm.g, k),
                engine::Mathf::Lerp(calm.b, alarm.b, k), engine::Mathf::Lerp(calm.a, alarm.a, k)};
    }
};

}  // namespace VornBase
