#pragma once
// Flat polygon helpers for extruded shapes and glyphs.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Polygon2D {
public:
    using Outline = std::vector<Vector2>;

    // Positive for counter-clockwise outlines.
    static float SignedArea(const Outline& o);
    static bool Contains(const Outline& o, Vector2 p);
    // Drops repeated points and points on a straight line between their neighbours.
    static Outline Clean(const Outline& o, float epsilon = 1e-6f);
    // Triangulates a counter-clockwise outline with clockwise holes. Indices count through the outer
    // points first, then each hole's points in order. Triangles run counter-clockwise.
    static std::vector<uint32_t> Triangulate(const Outline& outer, const std::vector<Outline>& holes = {});
    // Groups outlines (outer counter-clockwise, holes clockwise) into outers with their holes.
    struct Shape {
        Outline outer;
        std::vector<Outline> holes;
    };
    static std::vector<Shape> GroupHoles(const std::vector<Outline>& outlines);
};

}  // namespace engine
