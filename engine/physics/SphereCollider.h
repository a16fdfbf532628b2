/*
 * A sphere collider whose two public fields are all that its shape description is made from.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    Vector3 center{};
    float radius = 0.5f;

    ShapeDesc Describe() const override;
    bool Describes(const ShapeDesc& d) const override;
    std::string TypeName() const override { return "SphereCollider"; }
};

}  // namespace engine
