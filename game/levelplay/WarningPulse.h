#pragma once
// The beat shared by the level's warnings: fed the warning's condition once a frame, it says when
// the warning starts and how strongly to show it, 0 at rest and LOW..1 while it beats.
#include <cmath>

#include "engine/core/Math.h"

namespace VornBase {

class WarningPulse {
public:
    static constexpr float PULSES_PER_SECOND = 2.0f;
    // Never fully calm while warning, so the colour reads even between beats.
    static constexpr float LOW = 0.45f;

    // True in the frame the warning starts.
    bool Step(bool warn, float seconds) {
        const bool started = warn && !on_;
        wasOn_ = on_;
        since_ = started ? 0.0f : since_ + seconds;
        on_ = warn;
        return started;
    }
    bool on() const { return on_; }
    // The look needs setting: while warning and in the frame it ends.
    bool Showing() const { return on_ || wasOn_; }
    float Level() const {
        if (!on_) return 0;
        const float beat = 0.5f - 0.5f * std::cos(since_ * PULSES_PER_SECOND * 2.0f * float(M_PI));
        return LOW + (1.0f - LOW) * beat;
    }

private:
    bool on_ = false, wasOn_ = false;
    float since_ = 0;
};

}  // namespace VornBase
