/*
 * Describes the collider as a cone along its chosen axis, unscaled.
 */
#include "engine/physics/ConeCollider.h"

namespace engine {

ShapeDesc ConeCollider::Describe() const { return ShapeDesc::Cone(radius, height, direction, center); }

}  // namespace engine
