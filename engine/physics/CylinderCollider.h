#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A round can, drum or disc: far cheaper to touch than the hull of its mesh.
class CylinderCollider : public Collider {
public:
    Vector3 center{};
    float radius = 0.5f;
    float height = 1.0f;  // end to end
    int direction = 1;    // axis: 0 x, 1 y, 2 z

    ShapeDesc Describe() const override;
    bool Describes(const ShapeDesc& d) const override;
    std::string TypeName() const override { return "CylinderCollider"; }
};

}  // namespace engine
