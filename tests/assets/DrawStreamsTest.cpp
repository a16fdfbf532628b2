#include "engine/assets/DrawStreams.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/assets/MeshGen.h"

using namespace engine;

namespace {

bool SameBits(const DrawVertex& d, const MeshVertex& m) {
    return std::memcmp(&d.position, &m.position, sizeof m.position) == 0 && std::memcmp(&d.normal, &m.normal, sizeof m.normal) == 0 &&
           std::memcmp(&d.color, &m.color, sizeof m.color) == 0;
}

uint32_t IndexAt(const DrawStreams& s, size_t i) { return s.indices16.empty() ? s.indices32[i] : s.indices16[i]; }

}  // namespace

// Every triangle is drawn in its place with its corners' position, normal and colour bit for bit,
// and corners that differ only in their texture coordinate (the sphere's seam and poles) are one
// vertex; a box's corners differ in their normals and stay apart.
TEST(DrawStreams, TrianglesKeepTheirOrderAndCornersWhileSeamsWeld) {
    const Color red{0.9f, 0.2f, 0.2f};
    const struct {
        const char* name;
        MeshData mesh;
        bool shares;
    } cases[] = {
        {"sphere", MeshGen::Sphere(0.5f, red), true},
        {"torus", MeshGen::Torus(0.32f, 0.14f, red), true},
        {"box", MeshGen::Box({1, 1, 1}, red), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawStreams s = PrepareDrawStreams(c.mesh);
        ASSERT_EQ(s.IndexCount(), c.mesh.indices.size());
        for (size_t i = 0; i < s.IndexCount(); ++i) {
            ASSERT_LT(IndexAt(s, i), s.vertices.size());
            ASSERT_TRUE(SameBits(s.vertices[IndexAt(s, i)], c.mesh.vertices[c.mesh.indices[i]])) << "corner " << i;
        }
        if (c.shares)
            EXPECT_LT(s.vertices.size() * 10, c.mesh.vertices.size() * 9);
        else
            EXPECT_EQ(s.vertices.size(), c.mesh.vertices.size());
    }
}

// Corners alike but for a zero's sign stay apart (the shader may tell them apart); 16-bit indices
// only while every vertex has a 16-bit number; a triangle naming a missing vertex is left out.
TEST(DrawStreams, WeldsOnlyBitEqualCornersAndPicksTheIndexSize) {
    MeshData m;
    const Color c{1, 1, 1};
    m.vertices = {{{0, 0, 0}, {0, 1, 0}, c, {0, 0}}, {{1, 0, 0}, {0, 1, 0}, c, {1, 0}}, {{0, 0, 1}, {0, 1, 0}, c, {0, 1}},
                  {{0, 0, 0}, {-0.0f, 1, 0}, c, {0.5f, 0}}, {{0, 0, 0}, {0, 1, 0}, c, {0.7f, 0.7f}}};
    m.indices = {0, 1, 2, 3, 1, 2, 4, 1, 2, 0, 1, 9};
    const DrawStreams s = PrepareDrawStreams(m);
    EXPECT_EQ(s.vertices.size(), 4u);
    ASSERT_EQ(s.indices16, (std::vector<uint16_t>{0, 1, 2, 3, 1, 2, 0, 1, 2}));
    EXPECT_TRUE(s.indices32.empty());

    MeshData big;
    for (uint32_t i = 0; i < 69999; ++i) {
        big.vertices.push_back({{static_cast<float>(i), 0, 0}, {0, 1, 0}, c, {0, 0}});
        big.indices.push_back(i);
    }
    const DrawStreams b = PrepareDrawStreams(big);
    EXPECT_TRUE(b.indices16.empty());
    EXPECT_EQ(b.indices32, big.indices);
}
