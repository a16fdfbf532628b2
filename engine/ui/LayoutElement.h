#pragma once
// Per-child layout options: a child with ignoreLayout is left where it is by its layout group.
#include "engine/core/Component.h"

namespace engine {

class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    std::string TypeName() const override { return "LayoutElement"; }
};

}  // namespace engine
