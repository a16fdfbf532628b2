/*
 * Describes the collider as the convex hull of its points.
 */
#include "engine/physics/MeshCollider.h"

namespace engine {

ShapeDesc MeshCollider::Describe() const { return ShapeDesc::ConvexHull(points); }

bool MeshCollider::Describes(const ShapeDesc& d) const {
    // Compares in place, which spares copying all points at each sync.
    return d.type == ShapeType::ConvexHull && d.center == Vector3{} && d.rotation == Quaternion{} && d.points == points;
}

}  // namespace engine
