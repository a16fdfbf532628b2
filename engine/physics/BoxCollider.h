#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    Vector3 center{};
    Vector3 size{1, 1, 1};  // full size, like the mesh it wraps

    ShapeDesc Describe() const override;
    bool Describes(const ShapeDesc& d) const override;
    std::string TypeName() const override { return "BoxCollider"; }
};

}  // namespace engine
