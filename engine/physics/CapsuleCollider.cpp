/*
 * Describes the collider as a capsule along its chosen axis, unscaled.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

ShapeDesc CapsuleCollider::Describe() const { return ShapeDesc::Capsule(radius, height, direction, center); }

}  // namespace engine
