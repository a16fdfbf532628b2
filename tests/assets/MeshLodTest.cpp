#include "engine/assets/MeshLod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <tuple>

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

TEST(MeshLod, ColourPatternsKeepEveryTriangleWhereTheColourChanges) {
    const Color blue{0.1f, 0.5f, 0.9f}, white{0.9f, 0.95f, 1.0f};
    MeshData full = MeshGen::Sphere(0.5f, blue, 32, 18);
    MeshGen::Paint(full, [&](const MeshVertex& v) { return std::sin(3 * std::atan2(v.position.z, v.position.x)) > 0.6f ? white : blue; });
    const MeshData coarse = CoarseMesh(full, 0.35f, 0.03f, true);
    ASSERT_FALSE(coarse.Empty());
    EXPECT_LT(coarse.TriangleCount(), full.TriangleCount());
    using Corner = std::tuple<float, float, float, float>;
    auto corners = [](const MeshData& m, size_t t) {
        std::array<Corner, 3> c;
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = m.vertices[m.indices[t + k]];
            c[k] = {v.position.x, v.position.y, v.position.z, v.color.r};
        }
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        return c;
    };
    std::set<std::array<Corner, 3>> kept;
    for (size_t t = 0; t < coarse.indices.size(); t += 3) kept.insert(corners(coarse, t));
    size_t mixed = 0;
    for (size_t t = 0; t < full.indices.size(); t += 3) {
        const Color a = full.vertices[full.indices[t]].color;
        if (full.vertices[full.indices[t + 1]].color == a && full.vertices[full.indices[t + 2]].color == a) continue;
        ++mixed;
        EXPECT_TRUE(kept.count(corners(full, t))) << "triangle " << t / 3;
    }
    EXPECT_GT(mixed, 0u);
}

TEST(MeshLod, MeshesWithLittleToGainStayFull) {
    const Color c{0.5f, 0.5f, 0.8f};
    EXPECT_TRUE(CoarseMesh(MeshGen::Box({1, 1, 1}, c)).Empty());
    EXPECT_TRUE(CoarseMesh(MeshData{}).Empty());
    // A faceted mesh has a border at every edge: nothing collapses.
    MeshData flat = MeshGen::Sphere(0.5f, c, 16, 8);
    flat.Flatten();
    EXPECT_TRUE(CoarseMesh(flat).Empty());
    // A rounded box is its bevels: where their light shows, they stay.
    EXPECT_TRUE(CoarseMesh(MeshGen::RoundedBox({0.8f, 0.8f, 0.8f}, 0.15f, c, 4), 0.35f, 0.03f, true).Empty());
}

namespace {

// Twice the signed volume the triangles enclose over six: positive when they face out.
float Volume(const std::vector<Vector3>& p, const std::vector<uint32_t>& idx) {
    float v = 0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) v += Vector3::Dot(p[idx[t]], Vector3::Cross(p[idx[t + 1]], p[idx[t + 2]]));
    return v / 6;
}

}  // namespace

// Seams of normals and colours are no border to a depth copy: it welds them and simplifies one
// closed surface that faces out and encloses nearly the same solid.
TEST(MeshLod, DepthCopiesAreClosedSurfacesOfTheSameSolid) {
    const Color blue{0.1f, 0.5f, 0.9f}, white{0.9f, 0.95f, 1.0f};
    MeshData swirl = MeshGen::Sphere(0.5f, blue, 32, 18);
    MeshGen::Paint(swirl, [&](const MeshVertex& v) { return std::sin(3 * std::atan2(v.position.z, v.position.x)) > 0.6f ? white : blue; });
    MeshData faceted = MeshGen::Sphere(0.5f, blue, 16, 8);
    faceted.Flatten();
    const struct {
        const char* name;
        MeshData mesh;
        size_t maxTriangles;  // at most, of the copy
    } cases[] = {
        {"swirled sphere", swirl, swirl.TriangleCount() * 6 / 10},
        {"faceted sphere", faceted, faceted.TriangleCount() * 9 / 10},
        {"torus", MeshGen::Torus(0.32f, 0.14f, blue), MeshGen::Torus(0.32f, 0.14f, blue).TriangleCount() / 2},
        // Too few triangles to simplify: only welded, every face kept.
        {"box", MeshGen::Box({1, 1, 1}, blue), 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DepthMesh copy = DepthCopy(c.mesh, 0.01f);
        ASSERT_FALSE(copy.Empty());
        EXPECT_LE(copy.TriangleCount(), c.maxTriangles);
        for (uint32_t i : copy.indices) ASSERT_LT(i, copy.positions.size());
        for (const Vector3& p : copy.positions) {
            const bool found = std::any_of(c.mesh.vertices.begin(), c.mesh.vertices.end(), [&](const MeshVertex& v) { return v.position == p; });
            ASSERT_TRUE(found);
        }
        // Closed: every edge is walked once each way, so no gap lets light through.
        std::set<std::pair<uint32_t, uint32_t>> edges;
        for (size_t t = 0; t < copy.indices.size(); t += 3)
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(edges.insert({copy.indices[t + k], copy.indices[t + (k + 1) % 3]}).second);
        for (const auto& [a, b] : edges) EXPECT_TRUE(edges.count({b, a})) << a << "-" << b;
        std::vector<Vector3> full;
        for (const auto& v : c.mesh.vertices) full.push_back(v.position);
        const float volume = Volume(full, c.mesh.indices);
        ASSERT_GT(volume, 0);
        EXPECT_NEAR(Volume(copy.positions, copy.indices), volume, 0.03f * volume);
        // Coarser for each larger error, which is told in the mesh's own units.
        const std::vector<DepthMesh> tiers = DepthCopies(c.mesh, {0.0f, 0.01f, 0.05f});
        ASSERT_FALSE(tiers.empty());
        for (size_t k = 1; k < tiers.size(); ++k) {
            EXPECT_LT(tiers[k].TriangleCount(), tiers[k - 1].TriangleCount());
            EXPECT_GT(tiers[k].error, tiers[k - 1].error);
        }
        Vector3 lo, hi;
        c.mesh.BoundsOf(lo, hi);
        EXPECT_FLOAT_EQ(tiers.back().error, 0.05f * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}));
    }
    EXPECT_EQ(DepthCopy(MeshGen::Box({1, 1, 1}, blue), 0.01f).positions.size(), 8u);
    EXPECT_TRUE(DepthCopy(MeshData{}, 0.01f).Empty());
}
