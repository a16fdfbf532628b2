#pragma once
// An overlay that stands the level still while it shows: the countdown waits and taps on items are
// ignored. The in-level tutorials are one.
#include "engine/core/Component.h"

namespace VornBase {

class TutorialGate : public engine::Component {
public:
    bool tutorialActive = false;
};

}  // namespace VornBase
