/*
 * Builds item meshes in code with the engine's mesh generator: an outline pushed out along z, a
 * profile of radius and height turned about y, or ready-made parts placed together. Each builder
 * returns a fresh mesh made from the colours it is given and works without Register having run.
 * Register ties shape names to builders once, and the engine's library then runs a builder when
 * its name is asked for. The letter tile alone needs outside data, a font, and it adjusts its
 * glyph's colour by measuring contrast against the tile.
 */
#include "game/content/ItemMeshes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/assets/MeshGen.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/core/Log.h"

namespace VornBase {

using engine::Color;
using engine::Font;
namespace Mathf = engine::Mathf;
using engine::MeshData;
using engine::MeshGen;
using engine::MeshVertex;
using engine::Polygon2D;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {
constexpr float TAU = 2.0f * Mathf::PI;
}  // namespace

MeshData ItemMeshes::Star(Color c, int points) {
    points = std::max(3, points);
    Polygon2D::Outline o;
    for (int i = 0; i < points * 2; ++i) {
        const float a = Mathf::PI / 2 + Mathf::PI * i / points;
        const float r = (i % 2 == 0) ? 0.5f : 0.22f;
        o.push_back({r * std::cos(a), r * std::sin(a) - 0.03f});
    }
    MeshData m = MeshGen::Extrude({o}, 0.16f, c, 0.1f);
    return m;
}

MeshData ItemMeshes::Heart(Color c) {
    Polygon2D::Outline o;
    const int steps = 48;
    for (int i = 0; i < steps; ++i) {
        const float t = TAU * i / steps;
        // The power of 3 is a whole number, so pow keeps the sign of a negative sine and the left
        // half comes out mirrored. The raw curve is 32 wide and reaches y = -17 at t = PI;
        // dividing by 34 gives 0.94 across and a tip at -0.41.
        const float x = 16 * std::pow(std::sin(t), 3.0f);
        const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // Centred so that the fan point sits between the lobes and the tip.
        o.push_back({x / 34.0f, (y + 3.0f) / 34.0f});
    }
    if (Polygon2D::SignedArea(o) < 0) std::reverse(o.begin(), o.end());
    return MeshGen::Extrude({o}, 0.2f, c, 0.1f);
}

MeshData ItemMeshes::Gem(Color c, int facets) {
    MeshData m = MeshGen::Lathe({{0, -0.42f, c, true},
                        {0.45f, 0.04f, c, true},
                        {0.45f, 0.1f, c, true},
                        {0.28f, 0.28f, c, true},
                        {0, 0.28f, c, true}},
                       std::max(3, facets));
    m.Flatten();
    return m;
}

MeshData ItemMeshes::Pyramid(Color c) {
    MeshData m = MeshGen::Lathe({{0, -0.38f, c, true}, {0.6f, -0.38f, c, true}, {0, 0.42f, c, true}}, 4);
    m.Flatten();
    m.Transform({}, Quaternion::AngleAxis(45, Vector3::up()));
    return m;
}

MeshData ItemMeshes::Ring(Color band, Color stone) {
    // The quarter turn stands the band up to face z. At the top its tube spans y 0.18 to 0.30, and
    // the stone's point, at 0.33 - 0.42 * 0.3 = 0.204, ends inside it, which leaves no gap.
    MeshData m = MeshGen::Placed(MeshGen::Torus(0.32f, 0.06f, band, 36, 12), {0, -0.08f, 0}, Quaternion::AngleAxis(90, Vector3::right()));
    m.Append(Gem(stone, 8), {0, 0.33f, 0}, {}, {0.3f, 0.3f, 0.3f});
    return m;
}

MeshData ItemMeshes::Banana(Color c, int along, int around) {
    // A tapered tube swept along an arc, closed by a point at each end.
    MeshData m;
    along = std::max(3, along);
    around = std::max(3, around);
    const float bend = 0.75f, span = 0.85f, thick = 0.14f;
    const Color tip = MeshGen::Shade(Color{0.45f, 0.32f, 0.12f}, 1.0f);
    std::vector<MeshVertex> prev;
    bool prevPole = false;
    for (int k = 0; k <= along; ++k) {
        const float t = static_cast<float>(k) / along;
        const float a = (t - 0.5f) * 2 * span;
        const Vector3 centre{bend * std::sin(a), bend * (1 - std::cos(a)) - 0.18f, 0};
        const Vector3 inward{-std::sin(a), std::cos(a), 0};  // towards the bend's centre
        // Exactly 0 at both ends, because the pole test below compares with 0 and because sin(PI)
        // in floats comes out slightly negative, which pow with 0.6 would turn into NaN. In the
        // middle the radius is 0.14 + 0.015 = 0.155.
        const float r = (k == 0 || k == along) ? 0 : thick * std::pow(std::sin(Mathf::PI * t), 0.6f) + 0.015f;
        const Color col = (t < 0.07f || t > 0.95f) ? tip : c;
        std::vector<MeshVertex> ring;
        for (int i = 0; i <= around; ++i) {
            // The last point repeats the first exactly, with angle 0 instead of a rounded full
            // turn, so the seam closes while the texture coordinate still runs on to 1.
            const float v = (i == around) ? 0 : TAU * i / around;
            const Vector3 n = (inward * std::cos(v) + Vector3{0, 0, 1} * std::sin(v)).Normalized();
            const Vector3 tangent{std::cos(a), std::sin(a), 0};
            ring.push_back({centre + n * r, r > 0 ? n : (k == 0 ? -tangent : tangent), col,
                            {t, static_cast<float>(i) / around}});
        }
        const bool pole = r == 0;
        if (k > 0) MeshGen::Strip(m, prev, ring, prevPole, pole);
        // Thins the hull: with the default 24 steps of 12 it takes rings 0, 3, up to 24 and every
        // second point, 54 in all. The poles go in whatever the count, or the collider could fall
        // short of the tips.
        if (k % 3 == 0 || pole)
            for (int i = 0; i < around; i += 2) m.hull.push_back(ring[static_cast<size_t>(i)].position);
        prev = std::move(ring);
        prevPole = pole;
    }
    MeshGen::OrientOutwards(m);
    return m;
}

// Two circles bound it: radius 0.5 about the origin and 0.42 about x = 0.24. They cross at x =
// 0.273, y = 0.419 and -0.419, the horns. The outline follows the big circle anticlockwise round
// the left from horn to horn, then the small one back, so it stays one loop.
MeshData ItemMeshes::Crescent(Color c) {
    const float R = 0.5f, R2 = 0.42f, d = 0.24f;
    const float x = (R * R - R2 * R2 + d * d) / (2 * d);
    const float y = std::sqrt(std::max(0.0f, R * R - x * x));
    const float a0 = std::atan2(y, x), a1 = TAU - a0;
    const float b0 = std::atan2(-y, x - d) + TAU, b1 = std::atan2(y, x - d);
    Polygon2D::Outline o;
    const int steps = 28;
    for (int i = 0; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * i / steps;
        o.push_back({R * std::cos(a), R * std::sin(a)});
    }
    // Skips both ends: the horns are already in the outline from the first arc, and doubled points
    // would give edges of no length.
    for (int i = 1; i < steps; ++i) {
        const float b = b0 + (b1 - b0) * i / steps;
        o.push_back({d + R2 * std::cos(b), R2 * std::sin(b)});
    }
    for (auto& p : o) p.x += 0.12f;  // centre the visible sliver
    return MeshGen::Extrude({o}, 0.2f, c);
}

MeshData ItemMeshes::Cross(Color c) {
    const float a = 0.16f, b = 0.48f;
    Polygon2D::Outline o{{a, -b}, {a, -a}, {b, -a}, {b, a}, {a, a}, {a, b}, {-a, b}, {-a, a}, {-b, a}, {-b, -a}, {-a, -a}, {-a, -b}};
    return MeshGen::Extrude({o}, 0.24f, c, 0.05f);
}

MeshData ItemMeshes::Egg(Color c) {
    std::vector<MeshGen::LathePoint> p;
    const int steps = 16;
    for (int i = 0; i <= steps; ++i) {
        const float phi = Mathf::PI * i / steps;
        const float y = -std::cos(phi) * 0.5f;
        const float r = std::sin(phi) * 0.36f * (1.0f - 0.28f * y);
        // Pinned to 0 at the poles, since the sine of a rounded PI is not quite 0. The factor 1 -
        // 0.28 * y is 1.14 at the bottom and 0.86 at the top, which makes the lower end the fat
        // one.
        p.push_back({i == 0 || i == steps ? 0.0f : r, y, c});
    }
    return MeshGen::Lathe(p, 24);
}

MeshData ItemMeshes::Donut(Color icing) {
    const Color dough{0.85f, 0.6f, 0.33f};
    const int sides = 16;
    const float R = 0.3f, r = 0.17f;
    std::vector<MeshGen::LathePoint> loop;
    for (int i = 0; i < sides; ++i) {
        const float a = -Mathf::PI / 2 + TAU * i / sides;
        // s and s2 are the heights of this point and the next. Comparing them with -0.2 and not 0
        // keeps the points at 0 and 180 degrees, whose sines may round to either side of 0, on the
        // iced half.
        const float s = std::sin(a), s2 = std::sin(a + TAU / sides);
        // Icing covers the upper half: a segment is iced when both its ends are above the middle.
        const bool iced = s > -0.2f && s2 > -0.2f;
        loop.push_back({R + r * std::cos(a), r * s * 0.85f, iced ? icing : dough});
    }
    return MeshGen::Lathe(loop, 32, true);
}

MeshData ItemMeshes::Mushroom(Color cap) {
    const Color stem{0.96f, 0.92f, 0.82f};
    MeshData m = MeshGen::Lathe({{0, -0.45f, stem}, {0.15f, -0.45f, stem, true}, {0.17f, -0.38f, stem}, {0.13f, -0.1f, stem},
                        {0.12f, 0.06f, stem, true}, {0, 0.06f, stem}},
                       18);
    std::vector<MeshGen::LathePoint> top{{0, 0.0f, cap}};
    {
        const auto dome = MeshGen::Arc(0, 0.02f, 0.5f, 0.45f, 0.0f, Mathf::PI / 2, 10, cap);
        top.insert(top.end(), dome.begin(), dome.end());
    }
    top[1].sharp = true;  // the rim
    // cos(PI / 2) is not exactly 0 in floats, so the last point is set onto the axis to close the
    // dome's top.
    top.back().r = 0;
    m.Append(MeshGen::Lathe(top, 28));
    // White spots sitting on the dome.
    const Vector3 spots[] = {{0.0f, 0.47f, 0.0f}, {0.3f, 0.36f, 0.1f}, {-0.22f, 0.38f, 0.24f}, {-0.12f, 0.36f, -0.3f},
                             {0.2f, 0.36f, -0.26f}};
    for (Vector3 s : spots) {
        const Vector3 up = (s - Vector3{0, 0.02f, 0}).Normalized();
        const Vector3 axis = Vector3::Cross(Vector3::up(), up);
        // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp.
        // The topmost spot points straight up: its cross product is zero and gives no axis, so the
        // next line falls back to no turn.
        const float angle = std::acos(std::clamp(Vector3::Dot(Vector3::up(), up), -1.0f, 1.0f)) * Mathf::Rad2Deg;
        const Quaternion q = axis.SqrMagnitude() > 1e-8f ? Quaternion::AngleAxis(angle, axis) : Quaternion{};
        m.Append(MeshGen::Sphere(0.5f, Color::white(), 12, 6), s, q, {0.16f, 0.05f, 0.16f});
    }
    return m;
}

MeshData ItemMeshes::Bottle(Color c) {
    const Color cork{0.62f, 0.44f, 0.26f};
    return MeshGen::Lathe({{0, -0.5f, c},
                  {0.2f, -0.5f, c},
                  {0.24f, -0.46f, c},
                  {0.25f, -0.4f, c},
                  {0.25f, 0.02f, c},
                  {0.22f, 0.14f, c},
                  {0.14f, 0.22f, c},
                  {0.09f, 0.28f, c},
                  {0.09f, 0.36f, c, true},
                  {0.105f, 0.36f, cork, true},
                  {0.105f, 0.5f, cork, true},
                  {0, 0.5f, cork}},
                 24);
}

MeshData ItemMeshes::Cup(Color c) {
    MeshData m = MeshGen::Lathe({{0, -0.4f, c},
                        {0.27f, -0.4f, c, true},
                        {0.32f, 0.35f, c, true},
                        {0.28f, 0.35f, c, true},
                        {0.235f, -0.32f, c, true},
                        {0, -0.32f, c}},
                       28);
    m.Append(MeshGen::Torus(0.15f, 0.04f, c, 20, 10), {0.33f, 0.0f, 0}, Quaternion::AngleAxis(90, Vector3::right()));
    return m;
}

MeshData ItemMeshes::Bell(Color c) {
    MeshData m = MeshGen::Lathe({{0, -0.28f, c},
                        {0.40f, -0.38f, c, true},
                        {0.44f, -0.34f, c},
                        {0.36f, -0.24f, c},
                        {0.27f, 0.0f, c},
                        {0.23f, 0.2f, c},
                        {0.16f, 0.31f, c},
                        {0, 0.35f, c}},
                       28);
    m.Append(MeshGen::Torus(0.07f, 0.025f, c, 16, 8), {0, 0.4f, 0}, Quaternion::AngleAxis(90, Vector3::right()));
    m.Append(MeshGen::Sphere(0.07f, MeshGen::Shade(c, 0.7f), 12, 8), {0, -0.38f, 0});
    return m;
}

namespace {

// Relative luminance of a display colour (sRGB channels).
float Luminance(Color c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

float Contrast(Color a, Color b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The ink darkened (on light paper) or lightened (on dark paper) until it stands out at 7:1, the
// contrast small print needs; its hue stays, so letters keep their colour families.
Color LegibleInk(Color ink, Color paper) {
    // At a luminance of about 0.18 black and white contrast equally with the paper, some 4.6:1, so
    // this picks the end with more room. Papers between about 0.1 and 0.3 reach 7:1 with neither;
    // there the loop runs out of steps and the last blend is used.
    const bool lightPaper = Luminance(paper) > 0.18f;
    const Color towards = lightPaper ? Color::black() : Color::white();
    Color out = ink;
    // Each blend starts from the original ink, so the steps do not compound, and an ink that
    // already passes is returned unchanged.
    for (float t = 0.1f; t <= 1.0f && Contrast(out, paper) < 7.0f; t += 0.1f)
        out = {ink.r + (towards.r - ink.r) * t, ink.g + (towards.g - ink.g) * t, ink.b + (towards.b - ink.b) * t, ink.a};
    return out;
}

}  // namespace

MeshData ItemMeshes::LetterTile(char32_t letter, Color tile, Color glyph, const Font* font) {
    // The tile stands in the xy plane and carries its letter on both large faces, so it reads
    // whichever face it comes to rest on; the tile bar turns the +z face up towards the camera.
    const float depth = 0.26f;
    MeshData m = MeshGen::RoundedBox({0.9f, 0.9f, depth}, 0.08f, tile, 1);
    if (!font) {
        static bool told = false;
        if (!std::exchange(told, true)) engine::Log::Warning("[MeshGen] no font: letter tiles come without letters");
        return m;
    }
    auto outlines = font->GlyphOutlines(letter, 5);
    if (outlines.empty()) return m;
    Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const auto& o : outlines)
        for (Vector2 p : o) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    const Vector2 centre = (lo + hi) * 0.5f;
    // The longer side sets the scale, so a wide letter and a tall one fit the same square: 0.64
    // across, or 0.54 where a bar goes below. An underlined letter ends no lower than 0.05 - 0.27
    // = -0.22, clear of the bar's top at -0.28.
    const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    // A tile lies at any turn on the table, and M, W, N and Z turned read as one another: these
    // get a bar under the letter that shows which way is down.
    const bool underline = letter == U'M' || letter == U'W' || letter == U'N' || letter == U'Z';
    const float scale = extent > 0 ? (underline ? 0.54f : 0.64f) / extent : 1.0f;
    const Vector2 lift{0, underline ? 0.05f : 0.0f};
    for (auto& o : outlines)
        for (auto& p : o) p = (p - centre) * scale + lift;
    if (underline) outlines.push_back({{-0.22f, -0.34f}, {0.22f, -0.34f}, {0.22f, -0.28f}, {-0.22f, -0.28f}});
    // A shallow relief: the glyph stands 0.03 proud of each face, which keeps the tile's bounds
    // (and so its box collider) the size they have always been, now centred.
    const float glyphDepth = 0.06f, proud = 0.03f;
    // Works out to 0.13, the tile's face: the glyph spans 0.10 to 0.16, half of it sunk in, so no
    // gap shows behind the strokes.
    const float z = depth / 2 + proud - glyphDepth / 2;
    MeshData g = MeshGen::Extrude(outlines, glyphDepth, LegibleInk(glyph, tile));
    // The glyph as extruded reads from its -z side: as it is on the back face, turned half round
    // on the front. Either face then reads upright, never mirrored, once the tile is turned over.
    m.Append(g, {0, 0, z}, Quaternion::AngleAxis(180, Vector3::up()));
    m.Append(g, {0, 0, -z});
    return m;
}

MeshData ItemMeshes::Hammer(Color head, Color handle) {
    MeshData m = MeshGen::Placed(MeshGen::Cylinder(0.055f, 0.78f, handle, 16), {0, -0.1f, 0});
    m.Append(MeshGen::RoundedBox({0.56f, 0.2f, 0.22f}, 0.05f, head, 2), {0, 0.36f, 0});
    m.Append(MeshGen::Cylinder(0.07f, 0.06f, MeshGen::Shade(handle, 0.8f), 16), {0, -0.5f, 0});
    return m;
}

// A function-local static runs its initialiser on the first call, even with several threads
// calling, so the shapes are registered once. The builders take the item's colour and a letter,
// and "letter" alone uses the latter.
void ItemMeshes::Register() {
    static const bool done = [] {
        using engine::MeshLibrary;
        MeshLibrary::Register("sphere", [](Color c, char32_t) { return MeshGen::Sphere(0.5f, c); });
        MeshLibrary::Register("box", [](Color c, char32_t) { return MeshGen::Box({0.8f, 0.8f, 0.8f}, c); });
        MeshLibrary::Register("roundedbox", [](Color c, char32_t) { return MeshGen::RoundedBox({0.8f, 0.8f, 0.8f}, 0.15f, c); });
        MeshLibrary::Register("cylinder", [](Color c, char32_t) { return MeshGen::Cylinder(0.35f, 0.8f, c); });
        MeshLibrary::Register("cone", [](Color c, char32_t) { return MeshGen::Cone(0.42f, 0.9f, c); });
        MeshLibrary::Register("torus", [](Color c, char32_t) { return MeshGen::Torus(0.32f, 0.14f, c); });
        MeshLibrary::Register("capsule", [](Color c, char32_t) { return MeshGen::Capsule(0.25f, 1.0f, c); });
        MeshLibrary::Register("star", [](Color c, char32_t) { return Star(c); });
        MeshLibrary::Register("heart", [](Color c, char32_t) { return Heart(c); });
        MeshLibrary::Register("gem", [](Color c, char32_t) { return Gem(c); });
        MeshLibrary::Register("pyramid", [](Color c, char32_t) { return Pyramid(c); });
        MeshLibrary::Register("ring", [](Color c, char32_t) { return Ring(Color{1.0f, 0.8f, 0.25f}, c); });
        MeshLibrary::Register("banana", [](Color c, char32_t) { return Banana(c); });
        MeshLibrary::Register("crescent", [](Color c, char32_t) { return Crescent(c); });
        MeshLibrary::Register("cross", [](Color c, char32_t) { return Cross(c); });
        MeshLibrary::Register("egg", [](Color c, char32_t) { return Egg(c); });
        MeshLibrary::Register("donut", [](Color c, char32_t) { return Donut(c); });
        MeshLibrary::Register("mushroom", [](Color c, char32_t) { return Mushroom(c); });
        MeshLibrary::Register("bottle", [](Color c, char32_t) { return Bottle(c); });
        MeshLibrary::Register("cup", [](Color c, char32_t) { return Cup(c); });
        MeshLibrary::Register("bell", [](Color c, char32_t) { return Bell(c); });
        MeshLibrary::Register("letter", [](Color c, char32_t letter) {
            // Bold strokes read at the size of a tile on a phone; the regular face if that is all there is.
            static const std::unique_ptr<Font> bold = [] {
                // Looks beside the default font for its bold sibling: "Sans.ttf" becomes
                // "Sans-Bold.ttf". This is tried once, when the first tile is made, and the result
                // is kept until the program ends.
                std::string path = Font::DefaultPath();
                const auto dot = path.rfind(".ttf");
                if (dot == std::string::npos) return std::unique_ptr<Font>();
                path.insert(dot, "-Bold");
                return std::filesystem::exists(path) ? Font::Load(path) : std::unique_ptr<Font>();
            }();
            // Letter 0, which ForItem passes when there is no name, becomes an A. Without the bold
            // face the default font is used, and if that is null too the tile comes blank.
            return LetterTile(letter ? letter : U'A', Color{0.98f, 0.93f, 0.8f}, c, bold ? bold.get() : Font::Default());
        });
        MeshLibrary::Register("hammer", [](Color c, char32_t) { return Hammer(c, Color{0.6f, 0.4f, 0.22f}); });
        return true;
    }();
    (void)done;
}

}  // namespace VornBase
