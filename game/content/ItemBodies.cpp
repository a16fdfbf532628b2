#include "game/content/ItemBodies.h"

#include "engine/physics/BodySettings.h"

namespace VornBase {

void ItemBodies::Register() {
    using engine::ShapeType;
    // A pile thrown up by the shuffle settles within about a second with these; lower and it
    // jitters awake far longer, much higher and items would freeze mid-slide.
    engine::BodySettings settle;
    settle.sleepSpeed = 0.5f;
    settle.sleepSpin = 0.6f;
    // Bullet's 4 cm margin makes hull and cone items hover visibly above what they lie on; boxes
    // and cylinders keep it (their faces are flat, and a fifth of their thinnest side caps it).
    for (ShapeType t : {ShapeType::Box, ShapeType::Sphere, ShapeType::Capsule, ShapeType::Cylinder, ShapeType::Cone,
                        ShapeType::ConvexHull}) {
        settle.margin = t == ShapeType::ConvexHull || t == ShapeType::Cone ? 0.01f : 0.04f;
        engine::BodySettings::Register(t, settle);
    }
}

}  // namespace VornBase
