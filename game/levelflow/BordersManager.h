#pragma once
// Fits the play area to the screen once before the first frame: the side walls just beyond the
// screen's edges, the top wall under the objective cards, the bottom wall and the items'
// background above the bottom bar.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace VornBase {

class BordersManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> left, right, upCollider, downCollider, itemsBG;
    engine::Ref<engine::RectTransform> cardsObject;  // the objective cards strip
    engine::Ref<engine::RectTransform> downBar;      // the bottom bar

    static constexpr float SIDE_MARGIN = 1.4f;
    static constexpr float UP_OFFSET = 1.7f;
    static constexpr float DOWN_OFFSET = 1.6f;
    static constexpr float ITEMS_BG_OFFSET = 2.6f;

    void Start() override;
    std::string TypeName() const override { return "VornBase.BordersManager"; }

    // Screen pixels of a UI rectangle's position (its pivot), as a camera takes screen points.
    static engine::Vector3 ScreenPosition(const engine::RectTransform& rect);
};

}  // namespace VornBase
