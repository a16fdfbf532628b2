#pragma once
// Outlines the collectable item under the finger (or the mouse) with a white rim and lets go of it
// when the finger lifts. Changes nothing of the level's state.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace VornBase {

class OutlineSelection : public engine::Component {
public:
    engine::Ref<engine::GameObject> highlight;  // outlined this frame
    engine::Ref<engine::GameObject> selection;  // last released on
    engine::Ref<engine::GameObject> raycastHit;  // object of the last ray hit
    const std::vector<std::string> collectables{"Letters", "Items", "Special", "Hammer"};

    static constexpr float OUTLINE_WIDTH = 5.0f;
    // Scale of a highlighted item: a touch bigger than it lies in the play area.
    static float HighlightScale();

    void Update() override;
    std::string TypeName() const override { return "VornBase.OutlineSelection"; }

private:
    bool IsCollectable(const engine::GameObject* go) const;
};

}  // namespace VornBase
