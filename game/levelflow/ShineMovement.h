#pragma once
// A shine that sweeps along its own x axis in real time and, once past the end point, comes back
// to the start after a pause.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}

namespace VornBase {

class ShineMovement : public engine::Component {
public:
    engine::Ref<engine::GameObject> startPos, endPos;
    float speed = 0;                 // units per second of real time
    float timeBetweenEachShine = 0;  // seconds of real time

    void Update() override;
    std::string TypeName() const override { return "VornBase.ShineMovement"; }

private:
    engine::Routine BackToStart();
};

}  // namespace VornBase
