#include "engine/physics/MeshCollider.h"

#include <cstring>

namespace engine {

ShapeDesc MeshCollider::Describe() const { return ShapeDesc::ConvexHull(points); }

bool MeshCollider::Describes(const ShapeDesc& d) const {
    if (d.type != ShapeType::ConvexHull || d.center != Vector3{} || d.rotation != Quaternion{} || d.points.size() != points.size())
        return false;
    // Asked on every sync: the same bytes are the common answer and the cheapest to find.
    if (points.empty() || std::memcmp(d.points.data(), points.data(), points.size() * sizeof(Vector3)) == 0) return true;
    return d.points == points;
}

}  // namespace engine
