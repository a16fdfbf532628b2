/*
 * Builds a sphere's ShapeDesc from the collider's fields and tells, by exact comparison, whether
 * one still matches them.
 */
#include "engine/physics/SphereCollider.h"

namespace engine {

ShapeDesc SphereCollider::Describe() const { return ShapeDesc::Sphere(radius, center); }

bool SphereCollider::Describes(const ShapeDesc& d) const { return IsPlacedPrimitive(d, ShapeType::Sphere, center) && d.radius == radius; }

}  // namespace engine
