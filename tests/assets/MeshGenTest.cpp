/*
 * Checks the mesh generators, the in-place mesh edits and the library that makes meshes by name,
 * measuring the geometry itself and not comparing it with stored data. Each test builds its solids
 * in code, some change them through Append, Transform, Weld or Flatten, and the results go to the
 * meshcheck helpers or are compared with a copy taken before. MeshLibrary and Log are reached
 * through static calls, so what a test sets there outlives its local variables: the registered
 * block stays, while the log listener is taken off again.
 */
#include "engine/assets/MeshGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/MeshLibrary.h"
#include "engine/core/Log.h"
#include "tests/common/MeshChecks.h"

using namespace engine;

TEST(MeshGen, EverySolidIsClosedOutwardWithUnitNormalsAndAHull) {
    const Color c{0.8f, 0.3f, 0.3f};
    // A final 0 asks RoundedBox for flat bevels. The pad's radius of 0.12 is more than half its
    // height of 0.06, so it cannot fit upright in full. In the extruded square the outline runs
    // counterclockwise and the hole clockwise.
    const std::pair<const char*, MeshData> solids[] = {
        {"sphere", MeshGen::Sphere(0.5f, c)},
        {"box", MeshGen::Box({0.8f, 0.8f, 0.8f}, c)},
        {"roundedbox", MeshGen::RoundedBox({0.8f, 0.8f, 0.8f}, 0.15f, c)},
        {"bevelled box", MeshGen::RoundedBox({0.8f, 0.6f, 0.7f}, 0.08f, c, 0)},
        {"bevelled pad, rounded all round its side", MeshGen::RoundedBox({0.9f, 0.06f, 0.9f}, 0.12f, c, 0)},
        {"cylinder", MeshGen::Cylinder(0.35f, 0.8f, c)},
        {"cone", MeshGen::Cone(0.42f, 0.9f, c)},
        {"torus", MeshGen::Torus(0.32f, 0.14f, c)},
        {"capsule", MeshGen::Capsule(0.25f, 1.0f, c)},
        {"extruded square with a hole", MeshGen::Extrude({{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}},
                                                          {{-0.2f, -0.2f}, {-0.2f, 0.2f}, {0.2f, 0.2f}, {0.2f, -0.2f}}},
                                                         0.3f, c)},
        {"bulged triangle", MeshGen::Extrude({{{0.5f, -0.4f}, {0.0f, 0.5f}, {-0.5f, -0.4f}}}, 0.2f, c, 0.1f)},
    };
    for (const auto& [name, m] : solids) {
        SCOPED_TRACE(name);
        meshcheck::ExpectUnitSolid(m);
    }
}

TEST(MeshGen, BevelledBoxKeepsTheRoundedBoxsSpanAndHullInFewTriangles) {
    const Color c{0.3f, 0.6f, 0.3f};
    for (const Vector3 size : {Vector3{0.8f, 0.6f, 0.7f}, Vector3{0.9f, 0.06f, 0.9f}}) {
        const MeshData round = MeshGen::RoundedBox(size, 0.08f, c, 4);
        const MeshData bevelled = MeshGen::RoundedBox(size, 0.08f, c, 0);
        Vector3 lo, hi, rlo, rhi;
        bevelled.BoundsOf(lo, hi);
        round.BoundsOf(rlo, rhi);
        EXPECT_LT((lo - rlo).Magnitude() + (hi - rhi).Magnitude(), 1e-5f);
        EXPECT_EQ(bevelled.hull, round.hull);
        // 44 is a box with every edge and corner cut once: 6 faces of 2 triangles, 12 edge strips
        // of 2 and 8 corner triangles, 12 + 24 + 8.
        EXPECT_LE(bevelled.TriangleCount(), 44u);
        // The rounding is in the light alone: every corner carries its face's normal.
        for (const auto& v : bevelled.vertices)
            EXPECT_NEAR(std::max({std::fabs(v.normal.x), std::fabs(v.normal.y), std::fabs(v.normal.z)}), 1.0f, 1e-6f);
    }
}

TEST(MeshLibrary, MakesMeshesByNameAndReplacesOnReRegistration) {
    // The width shows whether a letter reached the maker: 1 with a letter, 0.5 when it is zero.
    MeshLibrary::Register("library-test-block", [](Color c, char32_t letter) {
        return MeshGen::Box({letter ? 1.0f : 0.5f, 0.5f, 0.5f}, c);
    });
    ASSERT_TRUE(MeshLibrary::Has("library-test-block"));
    const MeshData red = MeshLibrary::Make("library-test-block", Color{1, 0, 0});
    ASSERT_FALSE(red.Empty());
    EXPECT_EQ(red.vertices[0].color, (Color{1, 0, 0}));
    Vector3 lo, hi;
    MeshLibrary::Make("library-test-block", Color::white(), U'K').BoundsOf(lo, hi);
    EXPECT_NEAR(hi.x - lo.x, 1.0f, 1e-5f);

    // Counted after the first registration, so an equal count below means the name was reused and
    // not listed twice.
    const auto count = MeshLibrary::Names().size();
    MeshLibrary::Register("library-test-block", [](Color c, char32_t) { return MeshGen::Sphere(0.5f, c); });
    EXPECT_EQ(MeshLibrary::Names().size(), count);
    EXPECT_EQ(MeshLibrary::Make("library-test-block", Color::white()).vertices.size(),
              MeshGen::Sphere(0.5f, Color::white()).vertices.size());
    EXPECT_FALSE(MeshLibrary::Has("library-test-none"));
}

TEST(MeshGen, MirroredPlacementStaysOutward) {
    MeshData m;
    // The scale factors multiply to -1 * 1 * 2 = -2, and a negative product turns triangles inside
    // out unless their winding is swapped. The stretch along z also changes the length of normals,
    // which must still be 1 at the end.
    m.Append(MeshGen::Cone(0.4f, 0.8f, Color::white()), {0.2f, 0, 0}, Quaternion::AngleAxis(30, {0, 0, 1}), {-1, 1, 2});
    EXPECT_EQ(meshcheck::ClosedFault(m), "");
    EXPECT_GT(meshcheck::SignedVolume(m), 0.0);
    // Mirrors the finished mesh once more, this time in place, so the winding has to be swapped
    // again.
    m.Transform({}, {}, {1, -1, 1});
    EXPECT_GT(meshcheck::SignedVolume(m), 0.0);
    for (const auto& v : m.vertices) EXPECT_NEAR(v.normal.Magnitude(), 1.0f, 1e-4f);
}

TEST(MeshLibrary, UnknownShapeIsASphereWithAWarning) {
    std::vector<std::string> lines;
    const int token = Log::AddListener([&](LogLevel, const std::string& s) { lines.push_back(s); });
    Log::SetEchoToStderr(false);
    const MeshData m = MeshLibrary::Make("teapot", Color::white());
    Log::SetEchoToStderr(true);
    // The listener writes to a local vector by reference, so it must go before any ASSERT can
    // leave the test.
    Log::RemoveListener(token);
    EXPECT_EQ(m.vertices.size(), MeshGen::Sphere(0.5f, Color::white()).vertices.size());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("teapot"), std::string::npos);
}

TEST(MeshGen, WeldSharesAlikeCornersAndKeepsEveryTriangleAsItWas) {
    const Color red{0.9f, 0.1f, 0.1f}, white{1, 1, 1};
    // A lathe repeats each ring between strips; a ball with a painted band and a can with a
    // creased rim and a band of its own colour keep what tells their corners apart.
    MeshData m = MeshGen::Sphere(0.5f, red, 12, 8);
    MeshGen::Paint(m, [&](const MeshVertex& v) { return std::fabs(v.position.y) < 0.1f ? white : red; });
    // The ball reaches x = 0.5 and the can, moved by 1 with radius 0.3, starts at 0.7, so no
    // corner of one can weld with the other.
    m.Append(MeshGen::Lathe({{0, -0.4f, red}, {0.3f, -0.4f, red, true}, {0.3f, -0.1f, white}, {0.3f, 0.1f, red},
                             {0.3f, 0.4f, red, true}, {0, 0.4f, red}},
                            12),
             {1, 0, 0});
    m.vertices.push_back({{9, 9, 9}, {0, 1, 0}, red, {}});  // a corner of no triangle
    const MeshData full = m;
    m.Weld();
    EXPECT_LT(m.vertices.size() * 4, full.vertices.size() * 3);
    ASSERT_EQ(m.indices.size(), full.indices.size());
    auto same = [](const MeshVertex& a, const MeshVertex& b) {
        return a.position == b.position && a.normal == b.normal && a.color == b.color && a.uv == b.uv;
    };
    // Compared through the indices: Weld may renumber vertices, but each corner must keep its
    // place in the list and its values.
    for (size_t i = 0; i < m.indices.size(); ++i)
        ASSERT_TRUE(same(m.vertices[m.indices[i]], full.vertices[full.indices[i]])) << "corner " << i;
    // Comparing every pair proves that no two alike vertices are left, and that the unused one at
    // 9, 9, 9 is gone.
    for (size_t a = 0; a < m.vertices.size(); ++a) {
        EXPECT_NE(m.vertices[a].position, (Vector3{9, 9, 9}));
        for (size_t b = a + 1; b < m.vertices.size(); ++b) ASSERT_FALSE(same(m.vertices[a], m.vertices[b]));
    }
    EXPECT_EQ(m.hull, full.hull);
}

TEST(MeshGen, FlattenGivesFacesTheirOwnNormals) {
    MeshData m = MeshGen::Sphere(0.5f, Color::white(), 8, 4);
    const size_t tris = m.TriangleCount();
    m.Flatten();
    ASSERT_EQ(m.vertices.size(), tris * 3);
    for (size_t i = 0; i < m.vertices.size(); i += 3) {
        EXPECT_EQ(m.vertices[i].normal, m.vertices[i + 1].normal);
        EXPECT_EQ(m.vertices[i].normal, m.vertices[i + 2].normal);
    }
    // Triangles share no vertices any more, so the surface is closed only if corners that met
    // before still have equal positions.
    EXPECT_EQ(meshcheck::ClosedFault(m), "");
}
