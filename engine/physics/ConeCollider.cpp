/*
 * Builds a cone's description and checks an earlier one against the current fields.
 */
#include "engine/physics/ConeCollider.h"

namespace engine {

ShapeDesc ConeCollider::Describe() const { return ShapeDesc::Cone(radius, height, direction, center); }

bool ConeCollider::Describes(const ShapeDesc& d) const {
    // Whatever Describe() passes on must be compared here, or edits go unnoticed.
    return IsPlacedPrimitive(d, ShapeType::Cone, center) && d.radius == radius && d.height == height && d.axis == direction;
}

}  // namespace engine
