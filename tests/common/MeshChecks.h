#pragma once
// Checks that a generated mesh is a proper solid: closed, wound outwards, with unit normals that
// agree with their faces, about one unit across and centred, and a hull that spans it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "engine/assets/MeshData.h"

namespace meshcheck {

using namespace engine;

using Key = std::tuple<long, long, long>;
inline Key Weld(Vector3 p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

// Closed and consistently wound: welded by position, every directed edge has exactly one partner
// running the other way.
inline std::string ClosedFault(const MeshData& m) {
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            const Key a = Weld(m.vertices[m.indices[i + k]].position);
            const Key b = Weld(m.vertices[m.indices[i + (k + 1) % 3]].position);
            if (a == b) return "degenerate triangle " + std::to_string(i / 3);
            ++edges[{a, b}];
        }
    }
    for (const auto& [e, count] : edges) {
        const auto back = edges.find({e.second, e.first});
        if (count != 1 || back == edges.end() || back->second != 1) return "open or doubled edge";
    }
    return "";
}

inline double SignedVolume(const MeshData& m) {
    double v = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vector3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                      c = m.vertices[m.indices[i + 2]].position;
        v += Vector3::Dot(a, Vector3::Cross(b, c)) / 6.0;
    }
    return v;
}

// Call under a SCOPED_TRACE naming the shape.
inline void ExpectUnitSolid(const MeshData& m) {
    ASSERT_FALSE(m.Empty());
    EXPECT_EQ(ClosedFault(m), "");
    EXPECT_GT(SignedVolume(m), 0.0);

    int badNormals = 0, inverted = 0;
    for (const auto& v : m.vertices)
        if (std::fabs(v.normal.Magnitude() - 1.0f) > 1e-3f) ++badNormals;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
        const Vector3 face = Vector3::Cross(b.position - a.position, c.position - a.position);
        if (face.Magnitude() < 1e-7f) continue;
        for (const MeshVertex* v : {&a, &b, &c})
            if (Vector3::Dot(face.Normalized(), v->normal) <= 0.1f) ++inverted;
    }
    EXPECT_EQ(badNormals, 0);
    EXPECT_EQ(inverted, 0) << "vertex normals pointing against their faces";

    // About one unit across, centred, and the hull spans the shape it stands for.
    Vector3 lo, hi;
    m.BoundsOf(lo, hi);
    const Vector3 size = hi - lo;
    EXPECT_LE(std::max({size.x, size.y, size.z}), 1.2f);
    EXPECT_GE(std::max({size.x, size.y, size.z}), 0.5f);
    EXPECT_LT(((lo + hi) * 0.5f).Magnitude(), 0.2f);
    ASSERT_GE(m.hull.size(), 4u);
    Vector3 hlo{1e9f, 1e9f, 1e9f}, hhi{-1e9f, -1e9f, -1e9f};
    for (Vector3 p : m.hull) {
        hlo = {std::min(hlo.x, p.x), std::min(hlo.y, p.y), std::min(hlo.z, p.z)};
        hhi = {std::max(hhi.x, p.x), std::max(hhi.y, p.y), std::max(hhi.z, p.z)};
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE((&hlo.x)[k], (&lo.x)[k] - 1e-3f);
        EXPECT_LE((&hhi.x)[k], (&hi.x)[k] + 1e-3f);
        EXPECT_GE((&hhi.x)[k] - (&hlo.x)[k], 0.8f * (&size.x)[k]) << "hull too small on axis " << k;
    }
}

}  // namespace meshcheck
