/*
 * Describes the box by half extents: a size of 1 becomes 0.5.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

ShapeDesc BoxCollider::Describe() const { return ShapeDesc::Box(Vector3::Scale(size, {0.5f, 0.5f, 0.5f}), center); }

}  // namespace engine
