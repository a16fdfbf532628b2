/*
 * Describes a capsule from its fields and tells whether an earlier description still matches.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

ShapeDesc CapsuleCollider::Describe() const { return ShapeDesc::Capsule(radius, height, direction, center); }

bool CapsuleCollider::Describes(const ShapeDesc& d) const {
    // Exact compares: a NaN radius or height never matches.
    return IsPlacedPrimitive(d, ShapeType::Capsule, center) && d.radius == radius && d.height == height && d.axis == direction;
}

}  // namespace engine
