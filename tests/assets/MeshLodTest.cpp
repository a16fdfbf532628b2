#include "engine/assets/MeshLod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/MeshGen.h"

using namespace engine;

namespace {

float Radius(const MeshData& m) {
    float r = 0;
    for (const auto& v : m.vertices) r = std::max(r, v.position.Magnitude());
    return r;
}

}  // namespace

TEST(MeshLod, RoundSolidsComeCoarseInsideTheirOutlineWithTheirOwnVertices) {
    const Color red{0.9f, 0.2f, 0.2f};
    const std::pair<const char*, MeshData> solids[] = {
        {"sphere", MeshGen::Sphere(0.5f, red, 32, 18)},
        {"torus", MeshGen::Torus(0.32f, 0.14f, red)},
    };
    for (const auto& [name, full] : solids) {
        SCOPED_TRACE(name);
        const MeshData coarse = CoarseMesh(full);
        ASSERT_FALSE(coarse.Empty());
        EXPECT_LE(coarse.TriangleCount() * 2, full.TriangleCount());
        for (uint32_t i : coarse.indices) ASSERT_LT(i, coarse.vertices.size());
        // Every corner is one of the full mesh's, normal and colour included.
        for (const auto& v : coarse.vertices) {
            const bool found = std::any_of(full.vertices.begin(), full.vertices.end(), [&](const MeshVertex& f) {
                return f.position == v.position && f.normal == v.normal && f.color == v.color;
            });
            ASSERT_TRUE(found);
        }
        EXPECT_EQ(coarse.hull, full.hull);
        EXPECT_NEAR(Radius(coarse), Radius(full), 0.05f * Radius(full));
    }
}

TEST(MeshLod, MeshesWithLittleToGainStayFull) {
    const Color c{0.5f, 0.5f, 0.8f};
    EXPECT_TRUE(CoarseMesh(MeshGen::Box({1, 1, 1}, c)).Empty());
    EXPECT_TRUE(CoarseMesh(MeshData{}).Empty());
    // A faceted mesh has a border at every edge: nothing collapses.
    MeshData flat = MeshGen::Sphere(0.5f, c, 16, 8);
    flat.Flatten();
    EXPECT_TRUE(CoarseMesh(flat).Empty());
}
