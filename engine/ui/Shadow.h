#pragma once
// A drop shadow drawn behind the Graphic (usually a Text) on the same object, offset by
// effectDistance canvas units. Plain data for the renderer.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Shadow : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;  // fades with the graphic's own alpha
    std::string TypeName() const override { return "Shadow"; }
};

}  // namespace engine
