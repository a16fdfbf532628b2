/*
 * Describes a cylinder from its fields and tests whether a given description still fits.
 */
#include "engine/physics/CylinderCollider.h"

namespace engine {

ShapeDesc CylinderCollider::Describe() const { return ShapeDesc::Cylinder(radius, height, direction, center); }

bool CylinderCollider::Describes(const ShapeDesc& d) const {
    // The type counts: a cone can have equal measures.
    return IsPlacedPrimitive(d, ShapeType::Cylinder, center) && d.radius == radius && d.height == height && d.axis == direction;
}

}  // namespace engine
