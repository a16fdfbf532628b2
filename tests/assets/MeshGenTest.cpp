#include "engine/assets/MeshGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/Log.h"

using namespace engine;

namespace {

using Key = std::tuple<long, long, long>;
Key Weld(Vector3 p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

// Closed and consistently wound: welded by position, every directed edge has exactly one partner
// running the other way.
std::string ClosedFault(const MeshData& m) {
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

double SignedVolume(const MeshData& m) {
    double v = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vector3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                      c = m.vertices[m.indices[i + 2]].position;
        v += Vector3::Dot(a, Vector3::Cross(b, c)) / 6.0;
    }
    return v;
}

struct Named {
    std::string name;
    MeshData mesh;
};

std::vector<Named> AllShapes() {
    std::vector<Named> all;
    for (const auto& name : MeshGen::ShapeNames()) all.push_back({name, MeshGen::Make(name, Color{0.8f, 0.3f, 0.3f})});
    // Letters exercise the glyph triangulation: holes (A, B, 8), several outlines (i, j, Ä), curves.
    if (Font::Default())
        for (char32_t c : std::u32string(U"ABCDEFGHIJKLMNOPQRSTUVWXYZÑÇÄ8&%@ij"))
            all.push_back({"letter " + std::to_string(static_cast<unsigned>(c)), MeshGen::LetterTile(c, Color::white(), Color::black())});
    return all;
}

}  // namespace

TEST(MeshGen, EveryShapeIsAClosedOutwardSolidWithUnitNormalsAndAHull) {
    for (const auto& [name, m] : AllShapes()) {
        SCOPED_TRACE(name);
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
}

// The letter stands on the +z face and reads upright from there (right is -x seen from +z).
TEST(MeshGen, LetterTileCarriesItsGlyphReadableFromTheFront) {
    if (!Font::Default()) GTEST_SKIP() << "no font installed (fonts-dejavu-core)";
    const MeshData a = MeshGen::LetterTile(U'A', Color::white(), Color::black());
    const MeshData o = MeshGen::LetterTile(U'O', Color::white(), Color::black());
    EXPECT_NE(a.vertices.size(), o.vertices.size());
    const MeshData l = MeshGen::LetterTile(U'L', Color::white(), Color::black());
    float stemX = 0, footX = 0;
    int stem = 0, foot = 0;
    for (const auto& v : l.vertices) {
        if (!(v.color == Color::black())) continue;
        EXPECT_GT(v.position.z, 0.1f);
        if (v.position.y > 0.15f) {
            stemX += v.position.x;
            ++stem;
        } else if (v.position.y < -0.2f) {
            footX += v.position.x;
            ++foot;
        }
    }
    ASSERT_GT(stem, 0);
    ASSERT_GT(foot, 0);
    // The stem is on the reader's left, which from +z is towards +x; the foot runs to the right.
    EXPECT_GT(stemX / stem, footX / foot);
}

TEST(MeshGen, MirroredPlacementStaysOutward) {
    MeshData m;
    m.Append(MeshGen::Cone(0.4f, 0.8f, Color::white()), {0.2f, 0, 0}, Quaternion::AngleAxis(30, {0, 0, 1}), {-1, 1, 2});
    EXPECT_EQ(ClosedFault(m), "");
    EXPECT_GT(SignedVolume(m), 0.0);
    m.Transform({}, {}, {1, -1, 1});
    EXPECT_GT(SignedVolume(m), 0.0);
    for (const auto& v : m.vertices) EXPECT_NEAR(v.normal.Magnitude(), 1.0f, 1e-4f);
}

TEST(MeshGen, UnknownShapeIsASphereWithAWarning) {
    std::vector<std::string> lines;
    const int token = Log::AddListener([&](LogLevel, const std::string& s) { lines.push_back(s); });
    Log::SetEchoToStderr(false);
    const MeshData m = MeshGen::Make("teapot", Color::white());
    Log::SetEchoToStderr(true);
    Log::RemoveListener(token);
    EXPECT_EQ(m.vertices.size(), MeshGen::Sphere(0.5f, Color::white()).vertices.size());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("teapot"), std::string::npos);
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
    EXPECT_EQ(ClosedFault(m), "");
}
