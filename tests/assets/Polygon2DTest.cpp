/*
 * Checks triangulation, hole grouping and outline clean-up by comparing signed areas and point
 * counts. Corner order carries the meaning: counter-clockwise outlines have positive area and
 * stand for solid shapes, clockwise ones have negative area and stand for holes.
 */
#include "engine/assets/Polygon2D.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {
using Outline = Polygon2D::Outline;

// A star with many points: long outlines need as many clipping passes as corners.
Outline Spiky(int points) {
    Outline o;
    for (int i = 0; i < points * 2; ++i) {
        // Corners alternate between radius 1 and 0.6, half a point's angle apart, so Spiky(90) has
        // 180 corners. The product is a float before the division, so no angle is truncated.
        const float a = 3.14159265f * i / points, r = (i % 2) ? 0.6f : 1.0f;
        o.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return o;
}

Outline Square(float cx, float cy, float h, bool clockwise = false) {
    Outline o{{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}};
    if (clockwise) std::reverse(o.begin(), o.end());
    return o;
}
}  // namespace

// The triangles must tile the polygon exactly: same total area, all counter-clockwise.
TEST(Polygon2D, TriangulationCoversThePolygonExactly) {
    struct Case {
        const char* name;
        Outline outer;
        std::vector<Outline> holes;
    };
    const std::vector<Case> cases{
        {"square", Square(0, 0, 1), {}},
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}},
        {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, {}},
        {"many points", Spiky(90), {}},
        {"one hole", Square(0, 0, 2), {Square(0.5f, 0, 0.5f, true)}},
        {"two holes side by side", Square(0, 0, 3), {Square(-1.5f, 0, 0.5f, true), Square(1.5f, 0.5f, 0.5f, true)}},
        {"hole shadowed by another", Square(0, 0, 3), {Square(1.5f, 0, 0.5f, true), Square(-0.5f, 0, 0.5f, true)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Triangulate's indices run through the outer outline and then through each hole in order,
        // so the points must be joined in that same order.
        std::vector<Vector2> pts = c.outer;
        float expected = Polygon2D::SignedArea(c.outer);
        for (const auto& h : c.holes) {
            pts.insert(pts.end(), h.begin(), h.end());
            // A hole's area is negative, so adding it subtracts: "one hole" expects 16 - 1 = 15.
            expected += Polygon2D::SignedArea(h);
        }
        const auto tris = Polygon2D::Triangulate(c.outer, c.holes);
        ASSERT_EQ(tris.size() % 3, 0u);
        float total = 0;
        for (size_t i = 0; i < tris.size(); i += 3) {
            const Outline t{pts.at(tris[i]), pts.at(tris[i + 1]), pts.at(tris[i + 2])};
            const float a = Polygon2D::SignedArea(t);
            EXPECT_GE(a, 0.0f);
            total += a;
        }
        EXPECT_NEAR(total, expected, 1e-4f);
    }
}

TEST(Polygon2D, HolesGoToTheOutlineThatHoldsThem) {
    // The holes are listed in the opposite order to their outlines, so pairing them by position
    // would fail the area checks.
    const auto shapes = Polygon2D::GroupHoles({Square(0, 0, 1), Square(5, 0, 1), Square(5, 0, 0.5f, true), Square(0, 0, 0.3f, true)});
    ASSERT_EQ(shapes.size(), 2u);
    ASSERT_EQ(shapes[0].holes.size(), 1u);
    ASSERT_EQ(shapes[1].holes.size(), 1u);
    EXPECT_NEAR(Polygon2D::SignedArea(shapes[0].holes[0]), -0.36f, 1e-5f);
    EXPECT_NEAR(Polygon2D::SignedArea(shapes[1].holes[0]), -1.0f, 1e-5f);
}

TEST(Polygon2D, CleanDropsRepeatsAndStraightRuns) {
    const Outline o{{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}};
    // The second (1, 0) is a repeat, and the first lies on the straight run from (0, 0) to (2, 0),
    // which leaves four corners.
    EXPECT_EQ(Polygon2D::Clean(o).size(), 4u);
    EXPECT_TRUE(Polygon2D::Clean({{0, 0}, {1, 1}, {2, 2}}).empty());
}
