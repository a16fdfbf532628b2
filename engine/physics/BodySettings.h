#pragma once
// Settings of bodies by the kind of shape they are made of, as a game tunes them for its scenes:
// how still a body must be before it may fall asleep, and how thick its collision margin is. A body
// takes the settings of its first shape that is on (a compound's first child) whenever its shape is
// built; kinds nobody registered keep the defaults below.
#include "engine/physics/PhysicsWorld.h"

namespace engine {

struct BodySettings {
    // Below both of these for the sleep delay, a body (with all it touches) falls asleep.
    float sleepSpeed = 0.5f;  // metres per second
    float sleepSpin = 0.6f;   // radians per second
    // Contacts start this far outside the shape. Boxes and cylinders take at most a fifth of
    // their thinnest half size; balls and capsules are all margin and ignore it.
    float margin = 0.04f;

    bool operator==(const BodySettings&) const = default;

    // The defaults for a kind of shape: thin margins on hulls and cones, whose corners would
    // otherwise be rounded off visibly.
    static BodySettings Default(ShapeType type);
    // A second registration for a kind replaces the first. Values that are not numbers or below
    // zero are refused with a warning.
    static void Register(ShapeType type, const BodySettings& settings);
    static BodySettings For(ShapeType type);
    // Back to the defaults for every kind (tests, a program that starts over).
    static void ResetAll();
};

}  // namespace engine
