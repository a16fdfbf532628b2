#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A cone standing on its base, the tip `height` above it; centred halfway up.
class ConeCollider : public Collider {
public:
    Vector3 center{};
    float radius = 0.5f;
    float height = 1.0f;
    int direction = 1;  // axis from base to tip: 0 x, 1 y, 2 z

    ShapeDesc Describe() const override;
    bool Describes(const ShapeDesc& d) const override;
    std::string TypeName() const override { return "ConeCollider"; }
};

}  // namespace engine
