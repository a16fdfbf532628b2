/*
 * Describes the collider as a cylinder along its chosen axis, unscaled.
 */
#include "engine/physics/CylinderCollider.h"

namespace engine {

ShapeDesc CylinderCollider::Describe() const { return ShapeDesc::Cylinder(radius, height, direction, center); }

}  // namespace engine
