// The letter tiles of the shipped content as a player sees them on the table: each tile drawn
// alone off screen, from straight above as the level's camera looks, lying on either large face.
// A face that comes out blank, pale, mirrored or like another letter's fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/MeshLibrary.h"
#include "engine/render/Renderer.h"
#include "game/content/ContentLoader.h"
#include "game/content/ItemMeshes.h"
#include "tests/render/RenderTestSupport.h"

using namespace engine;
using VornBase::ItemMeshes;

namespace {

constexpr int SIZE = 128;
using Bits = std::vector<uint8_t>;

struct Letter {
    std::string name;
    MeshData tile, blank;
};

std::vector<Letter> ShippedLetters() {
    const char* dir = std::getenv("TRINKET_CONTENT_DIR");
    auto items = VornBase::LoadItems(std::string(dir ? dir : "content") + "/items.json");
    EXPECT_TRUE(items.Ok()) << items.Error();
    ItemMeshes::Register();
    std::vector<Letter> out;
    for (const auto& d : items.value) {
        if (d.shape != "letter" || d.name.empty()) continue;
        const Color c = Color::FromHex(d.colour);
        const char32_t ch = char32_t(static_cast<unsigned char>(d.name[0]));
        // A space has no glyph: the blank tile to tell the letter from.
        out.push_back({d.name, MeshLibrary::Make("letter", c, ch), MeshLibrary::Make("letter", c, U' ')});
    }
    return out;
}

// Lying with its front face up, the letter reading upright for a camera looking straight down
// with +z at the top of the screen; the back face up is the same tile turned over sideways.
const Quaternion FRONT_UP = Quaternion::AngleAxis(90, Vector3::right()) * Quaternion::AngleAxis(180, Vector3::up());
const Quaternion BACK_UP = FRONT_UP * Quaternion::AngleAxis(180, Vector3::up());

ImageData Draw(Renderer& gpu, RenderTarget& target, const MeshData& mesh, Quaternion pose) {
    auto m = GpuMesh::Upload(mesh);
    gpu.BeginFrame(target, Color{0.2f, 0.5f, 0.3f, 1});
    const Vector3 eye{0, 5, 0};
    gpu.SetCamera(Matrix4::View(eye, Quaternion::Euler(90, 0, 0)), Matrix4::Orthographic(0.55f, 1, 0.1f, 20), eye);
    Light light;
    light.shadows = false;
    gpu.SetLight(light);
    gpu.DrawMesh(*m, Matrix4::TRS({}, pose, Vector3::one()));
    gpu.EndFrame();
    return gpu.ReadPixels();
}

float Luminance(const uint8_t* p) {
    auto lin = [](uint8_t v) {
        const float c = v / 255.0f;
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(p[0]) + 0.7152f * lin(p[1]) + 0.0722f * lin(p[2]);
}

bool Unlike(const uint8_t* p, const uint8_t* q) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(q[c])) > 40) return true;
    return false;
}

// Where two pictures differ clearly.
Bits Mask(const ImageData& a, const ImageData& b) {
    Bits m(size_t(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) m[size_t(y) * a.width + x] = Unlike(a.Pixel(x, y), b.Pixel(x, y));
    return m;
}

double Share(const Bits& m) {
    return double(std::count(m.begin(), m.end(), uint8_t{1})) / double(m.size());
}

double Differs(const ImageData& a, const ImageData& b) { return Share(Mask(a, b)); }

// Contrast of the glyph against the face it lies on: the pixels the letter changes, in the letter's
// picture and in the blank tile's.
float GlyphContrast(const ImageData& letter, const ImageData& blank) {
    double glyph = 0, face = 0;
    int n = 0;
    for (int y = 0; y < letter.height; ++y)
        for (int x = 0; x < letter.width; ++x)
            if (Unlike(letter.Pixel(x, y), blank.Pixel(x, y))) {
                glyph += Luminance(letter.Pixel(x, y));
                face += Luminance(blank.Pixel(x, y));
                ++n;
            }
    if (n == 0) return 1;
    const double g = glyph / n, f = face / n;
    return float((std::max(g, f) + 0.05) / (std::min(g, f) + 0.05));
}

}  // namespace

TEST(LetterTiles, EveryLetterReadsOnEitherFaceFromAbove) {
    REQUIRE_GPU();
    ASSERT_TRUE(Font::Default()) << "no font at " << Font::DefaultPath() << ": install fonts-dejavu-core (scripts/setup.sh)";
    const auto letters = ShippedLetters();
    ASSERT_FALSE(letters.empty());
    auto target = RenderTarget::Create(SIZE, SIZE);
    ASSERT_TRUE(target);
    const auto out = std::filesystem::temp_directory_path() / "trinket-letter-tiles";
    std::filesystem::create_directories(out);

    std::vector<Bits> glyphs;
    for (const auto& l : letters) {
        SCOPED_TRACE(l.name);
        const ImageData front = Draw(gpu, *target, l.tile, FRONT_UP);
        const ImageData back = Draw(gpu, *target, l.tile, BACK_UP);
        const ImageData blank = Draw(gpu, *target, l.blank, FRONT_UP);
        front.SavePng((out / (l.name + "-front.png")).string());
        back.SavePng((out / (l.name + "-back.png")).string());
        // The glyph covers a good part of the face, in strong contrast to it...
        for (const ImageData* face : {&front, &back}) {
            EXPECT_GT(Differs(*face, blank), 0.03);
            EXPECT_GE(GlyphContrast(*face, blank), 4.5f);
        }
        // ...and the tile turned over shows the same letter the same way round, not its mirror.
        EXPECT_LT(Differs(front, back), 0.01);
        glyphs.push_back(Mask(front, blank));
    }
    // Letters are told apart by their shape alone, whatever their colours.
    for (size_t i = 0; i < letters.size(); ++i)
        for (size_t j = i + 1; j < letters.size(); ++j) {
            if (letters[i].name == letters[j].name) continue;
            Bits either(glyphs[i].size());
            for (size_t k = 0; k < either.size(); ++k) either[k] = glyphs[i][k] != glyphs[j][k];
            EXPECT_GT(Share(either), 0.015) << letters[i].name << " and " << letters[j].name;
        }
}
