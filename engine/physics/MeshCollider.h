#pragma once
// The convex hull of a mesh's vertices: items are tapped and stacked by their outline, and a hull
// keeps contacts cheap and stable where the exact triangles would not.
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
public:
    std::vector<Vector3> points;  // the mesh's vertices in the object's frame

    ShapeDesc Describe() const override;
    bool Describes(const ShapeDesc& d) const override;
    std::string TypeName() const override { return "MeshCollider"; }
};

}  // namespace engine
