/*
 * Describes the collider as a sphere built from its present radius and center.
 */
#include "engine/physics/SphereCollider.h"

namespace engine {

ShapeDesc SphereCollider::Describe() const { return ShapeDesc::Sphere(radius, center); }

}  // namespace engine
