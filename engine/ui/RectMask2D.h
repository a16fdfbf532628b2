#pragma once
// Clips the drawing of its object's children to its rectangle (a scroll view's viewport); the UI
// raycast ignores children outside it too, so a card scrolled out of view cannot be tapped.
#include "engine/core/Component.h"

namespace engine {

class RectMask2D : public Component {
public:
    std::string TypeName() const override { return "RectMask2D"; }
};

}  // namespace engine
