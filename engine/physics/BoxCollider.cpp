/*
 * Describes a box by its half extents, so size 2, 4, 6 becomes 1, 2, 3, and tests whether a given
 * description still matches.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

ShapeDesc BoxCollider::Describe() const { return ShapeDesc::Box(Vector3::Scale(size, {0.5f, 0.5f, 0.5f}), center); }

bool BoxCollider::Describes(const ShapeDesc& d) const {
    return IsPlacedPrimitive(d, ShapeType::Box, center) && d.halfExtents == Vector3::Scale(size, {0.5f, 0.5f, 0.5f});
}

}  // namespace engine
