#pragma once
// An outline around the Graphic on the same object: the shadow repeated on all four diagonals.
#include "engine/ui/Shadow.h"

namespace engine {

class Outline : public Shadow {
public:
    Outline() { effectColor = {0, 0, 0, 1}; }
    std::string TypeName() const override { return "Outline"; }
};

}  // namespace engine
