#include "game/content/ItemMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets/MeshGen.h"
#include "engine/assets/MeshLibrary.h"
#include "game/content/ContentLoader.h"
#include "tests/common/MeshChecks.h"

using namespace engine;
using VornBase::ItemMeshes;

namespace {

struct Named {
    std::string name;
    MeshData mesh;
};

std::vector<Named> AllShapes() {
    ItemMeshes::Register();
    std::vector<Named> all;
    for (const auto& name : MeshLibrary::Names())
        if (name.rfind("library-test", 0) != 0) all.push_back({name, MeshLibrary::Make(name, Color{0.8f, 0.3f, 0.3f})});
    // Letters exercise the glyph triangulation: holes (A, B, 8), several outlines (i, j, Ä), curves.
    if (Font::Default())
        for (char32_t c : std::u32string(U"ABCDEFGHIJKLMNOPQRSTUVWXYZÑÇÄ8&%@ij"))
            all.push_back({"letter " + std::to_string(static_cast<unsigned>(c)), ItemMeshes::LetterTile(c, Color::white(), Color::black())});
    return all;
}

}  // namespace

TEST(ItemMeshes, EveryShapeIsAClosedOutwardSolidWithUnitNormalsAndAHull) {
    const auto all = AllShapes();
    EXPECT_GE(all.size(), 23u);
    for (const auto& [name, m] : all) {
        SCOPED_TRACE(name);
        meshcheck::ExpectUnitSolid(m);
    }
}

// The letter stands on both large faces and reads upright from each side, never mirrored: seen
// from +z the reader's right is -x, seen from -z it is +x.
TEST(ItemMeshes, LetterTileCarriesItsGlyphReadableFromEitherFace) {
    ASSERT_TRUE(Font::Default()) << "no font at " << Font::DefaultPath() << ": install fonts-dejavu-core (scripts/setup.sh)";
    const MeshData a = ItemMeshes::LetterTile(U'A', Color::white(), Color::black());
    const MeshData o = ItemMeshes::LetterTile(U'O', Color::white(), Color::black());
    EXPECT_NE(a.vertices.size(), o.vertices.size());
    const MeshData l = ItemMeshes::LetterTile(U'L', Color::white(), Color::black());
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side > 0 ? "front" : "back");
        float stemX = 0, footX = 0;
        int stem = 0, foot = 0;
        for (const auto& v : l.vertices) {
            if (!(v.color == Color::black()) || v.position.z * side < 0.1f) continue;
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
        // The stem is on the reader's left, the foot runs to the right.
        EXPECT_GT(side * (stemX / stem - footX / foot), 0);
    }
}


// The near look stands in for the full one where items are drawn small: it must sit where the full
// look sits, show every part (each colour), and be worth a second mesh.
TEST(ItemMeshes, NearLooksAreTheFullLookInFewerTriangles) {
    const auto items = VornBase::LoadItems(std::string(TRINKET_SOURCE_CONTENT_DIR) + "/items.json");
    ASSERT_TRUE(items.Ok()) << items.Error();
    std::set<std::string> withNear;
    for (const auto& d : items.value) {
        if (d.mesh.empty()) continue;
        SCOPED_TRACE(d.name);
        const ItemMeshes::ItemLook look = ItemMeshes::ForItem(d);
        if (look.near.Empty()) continue;
        withNear.insert(d.name);
        EXPECT_LT(look.near.TriangleCount() * 8, look.mesh.TriangleCount() * 7);
        Vector3 lo, hi, nlo, nhi;
        look.mesh.BoundsOf(lo, hi);
        look.near.BoundsOf(nlo, nhi);
        for (int a = 0; a < 3; ++a) {
            const float span = (&hi.x)[a] - (&lo.x)[a];
            EXPECT_GE((&nlo.x)[a], (&lo.x)[a] - 0.01f * span) << "axis " << a;
            EXPECT_LE((&nhi.x)[a], (&hi.x)[a] + 0.01f * span) << "axis " << a;
            EXPECT_GE((&nhi.x)[a] - (&nlo.x)[a], 0.95f * span) << "axis " << a;
        }
        auto colours = [](const MeshData& m) {
            std::set<std::tuple<long, long, long>> out;
            for (const auto& v : m.vertices) out.insert({std::lround(v.color.r * 255), std::lround(v.color.g * 255), std::lround(v.color.b * 255)});
            return out;
        };
        EXPECT_EQ(colours(look.near), colours(look.mesh));
    }
    for (const char* round : {"marble", "cushion", "soda can", "phone"}) EXPECT_TRUE(withNear.count(round)) << round;
    // Patterns painted on the vertices, bumps two vertices apart and facets would change with fewer segments.
    for (const char* kept : {"bowling ball", "donut", "jelly bean", "pickle", "ruby"}) EXPECT_FALSE(withNear.count(kept)) << kept;
}

TEST(MeshGenDetail, ScalesSegmentsWhileAliveAndKeepsSmallParts) {
    struct Case {
        float share;
        int n, want;
    } cases[] = {{0.8f, 20, 16}, {0.8f, 12, 10}, {0.8f, 24, 20}, {0.8f, 15, 12}, {0.8f, 8, 8}, {0.8f, 6, 6}, {0.5f, 12, 8}, {1.0f, 20, 20}};
    for (const Case& c : cases) {
        const MeshGen::Detail d(c.share);
        EXPECT_EQ(MeshGen::Detail::Segments(c.n), c.want) << c.share << " of " << c.n;
    }
    EXPECT_EQ(MeshGen::Detail::Segments(20), 20);
    const MeshData full = MeshGen::Sphere(0.5f, Color::white(), 20, 12);
    MeshData coarse, inner;
    {
        const MeshGen::Detail fewer(0.8f);
        coarse = MeshGen::Sphere(0.5f, Color::white(), 20, 12);
        const MeshGen::Detail all(1);
        inner = MeshGen::Sphere(0.5f, Color::white(), 20, 12);
    }
    EXPECT_EQ(coarse.TriangleCount(), 16u * 2 + 16u * 8 * 2);
    EXPECT_EQ(inner.TriangleCount(), full.TriangleCount());
    EXPECT_EQ(MeshGen::Sphere(0.5f, Color::white(), 20, 12).TriangleCount(), full.TriangleCount());
    meshcheck::ExpectUnitSolid(coarse);
}
