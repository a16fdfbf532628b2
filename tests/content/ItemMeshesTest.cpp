#include "game/content/ItemMeshes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/MeshLibrary.h"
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

