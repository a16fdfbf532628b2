#pragma once
// Lays the active children of its object out in a row, left to right, every frame in LateUpdate
// (so a hidden child closes up at once). Children keep their own size unless the group controls
// it; with childForceExpandWidth (the default) the width left over is shared out into equal
// cells and each child sits in its cell by childAlignment, which is why a strip of cards can use
// a negative spacing to pull a few cards together.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UI.h"

namespace engine {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

class HorizontalLayoutGroup : public Component {
public:
    float spacing = 0;
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool reverseArrangement = false;

    // Lays the children out now (builders and tests; LateUpdate does it every frame).
    void Rebuild();
    // The children that take part: active, with a RectTransform, not ignoring layout.
    std::vector<RectTransform*> LayoutChildren() const;

    void LateUpdate() override { Rebuild(); }
    std::string TypeName() const override { return "HorizontalLayoutGroup"; }

private:
    void CollectChildren(std::vector<RectTransform*>& out) const;
    std::vector<RectTransform*> kids_;
};

// Size of a rectangle in its own units (before its and its parents' scale).
Vector2 LocalRectSize(const RectTransform& rt);

}  // namespace engine
