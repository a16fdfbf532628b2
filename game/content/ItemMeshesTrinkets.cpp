// The items' own looks. Each trinket is seen in the tile bar from its +z side, y up, so flat things
// face +z; a trinket whose face is the top of its collision shape (rings, donuts, cut gems) turns
// that shape's axis onto z with it. Sizes keep within the bounds of the item's collision shape.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "engine/assets/MeshGen.h"
#include "engine/assets/MeshLibrary.h"
#include "game/content/ItemMeshes.h"

namespace VornBase {

using engine::Color;
namespace Mathf = engine::Mathf;
using engine::MeshData;
using engine::MeshGen;
using engine::MeshVertex;
using engine::Polygon2D;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using LP = MeshGen::LathePoint;
using SP = MeshGen::SweepPoint;

namespace {

constexpr float TAU = 2.0f * Mathf::PI;

Color Hex(const char* h) { return Color::FromHex(h); }
// t runs from 0 for a to 1 for b; the result is opaque whatever the alpha of the two.
Color Mix(Color a, Color b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1}; }
Color Lighter(Color c, float t) { return Mix(c, Color::white(), t); }
Color Darker(Color c, float k) { return MeshGen::Shade(c, k); }

// Table copies some of these into its entries on its first call, so that call has to come after
// this file's globals are initialised, not from another file's static initialiser.
const Color WOOD = Hex("#8d5a2b");
const Color GOLD = Hex("#ffc83d");
const Color LEAF = Hex("#43a047");
const Color INK = Hex("#212121");

// The rotation that lays a part's y axis along `dir`.
Quaternion Along(Vector3 dir) { return MeshGen::FromTo(Vector3::up(), dir); }

// Adds a part standing on a surface point, its y axis along the surface normal.
void AddOn(MeshData& m, const MeshData& part, Vector3 at, Vector3 normal, Vector3 scale = Vector3::one()) {
    // The normal may have any length but zero. The scale works along the part's own axes, so its y
    // is the thickness off the surface and its x and z the spread across it.
    m.Append(part, at, Along(normal.Normalized()), scale);
}

// A small low ball for studs and bumps, set half sunk into a surface along its y axis: the cap
// under its lowest ring is inside what it sits on and left out.
MeshData Bead(Color c) {
    // Three even rings put the vertices at heights -0.5, -0.25, 0.25 and 0.5. A triangle stays if
    // its highest corner is above -0.2, so the bottom cap, which tops out at -0.25, goes and the
    // rest is kept. The vertex list is left as it was, so the remaining indices still fit.
    MeshData m = MeshGen::Sphere(0.5f, c, 6, 3);
    std::vector<uint32_t> kept;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        float top = -1;
        for (size_t k = 0; k < 3; ++k) top = std::max(top, m.vertices[m.indices[i + k]].position.y);
        if (top > -0.2f) kept.insert(kept.end(), {m.indices[i], m.indices[i + 1], m.indices[i + 2]});
    }
    m.indices = std::move(kept);
    return m;
}

// A flat dot facing +y, laid just over a surface: pips, holes, pores and seeds for a few triangles.
MeshData Dot(float radius, Color c, int segments = 8) { return MeshGen::Lathe({{radius, 0, c}, {0, 0, c}}, segments); }

// Points around the origin at a radius that depends on the angle (0 along +x, counter-clockwise).
Polygon2D::Outline Polar(int n, const std::function<float(float)>& radius, float start = 0) {
    // Points at equal angles; the first is not repeated at the end, so a caller that needs a
    // closed tube adds it again, as Cushion does.
    Polygon2D::Outline o;
    for (int i = 0; i < n; ++i) {
        const float a = start + TAU * i / n;
        const float r = radius(a);
        o.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return o;
}

// A pillow-like solid of an outline (star-shaped about the origin) in the xy plane, `depth` thick
// along z: the rim rounded, the faces gently domed. Rings near the middle take the rim colour.
MeshData Puffy(const Polygon2D::Outline& outline, float depth, Color face, Color rim, int rings = 10, float fat = 0.35f) {
    // The loft is built along y and then turned a quarter about x, which takes y to z and z to -y.
    // Negating the outline's y first cancels the second of these, so the shape comes out upright
    // and not upside down.
    Polygon2D::Outline section;
    for (Vector2 p : outline) section.push_back({p.x, -p.y});
    std::vector<LP> profile;
    for (int k = 0; k <= rings; ++k) {
        const float t = -Mathf::PI / 2 + Mathf::PI * k / rings;
        // The exponent sets how full the edge is: at 60 degrees the radius is 0.5 to that power,
        // 0.78 for 0.35 against 0.5 for 1. The ends are set to 0 because cos(PI / 2) in floats is
        // slightly negative, and a fractional power of it is NaN.
        const float r = (k == 0 || k == rings) ? 0 : std::pow(std::cos(t), fat);
        // The mean height, as a share of half the depth, of the strip from this ring to the next;
        // strips close to the middle plane get the rim colour. With 10 rings the means are 0.155,
        // 0.448, 0.698 and up on either side, so the four strips about the middle are rim.
        const float mid = std::fabs(std::sin(t) + std::sin(t + Mathf::PI / rings)) * 0.5f;
        profile.push_back({r, depth / 2 * std::sin(t), mid < 0.45f ? rim : face});
    }
    MeshData m = MeshGen::Loft(section, profile, 70);
    m.Transform({}, Quaternion::AngleAxis(90, Vector3::right()));
    return m;
}

// A faceted cut stone facing +z: the table (top) towards +z, the pavilion's point towards -z.
MeshData CutStone(const Polygon2D::Outline& outline, float crownDepth, float pavilionDepth, float table, Color c) {
    // The same flip as in Puffy, undone by the quarter turn below. The profile's radii are shares
    // of the outline, 1.0 being the girdle. Sapphire's 0.15, 0.32 and 0.55 give a point at z =
    // -0.32, a girdle from 0 to 0.03 and a table at 0.15 spanning 0.55 of the outline.
    Polygon2D::Outline section;
    for (Vector2 p : outline) section.push_back({p.x, -p.y});
    const Color pavilion = Darker(c, 0.7f), crown = Lighter(c, 0.25f), top = Lighter(c, 0.5f);
    MeshData m = MeshGen::Loft(section,
                               {{0, -pavilionDepth, pavilion},
                                {0.55f, -pavilionDepth * 0.45f, pavilion},
                                {1.0f, 0, c},
                                {1.0f, crownDepth * 0.2f, crown},
                                {table, crownDepth, top},
                                {0, crownDepth, top}},
                               1);
    m.Flatten();
    m.Transform({}, Quaternion::AngleAxis(90, Vector3::right()));
    return m;
}

// One radius and colour along the whole path. The path is open unless its last point repeats the
// first; callers that want a loop pass that point twice.
MeshData Tube(std::vector<Vector3> points, float radius, Color c, int sides = 6) {
    std::vector<SP> path;
    for (Vector3 p : points) path.push_back({p, radius, c});
    return MeshGen::Sweep(path, sides);
}

// --- Round things -----------------------------------------------------------------------------

MeshData Apple(Color skin, Color leaf) {
    // Radius and height from the bottom pole to the top. The heights turn back near the axis at
    // both ends, -0.36 inside -0.41 and 0.25 inside 0.36, which dents the base and the crown. The
    // stem starts at 0.22, under the crown's dent, so its foot is hidden.
    const std::vector<Vector2> rim{{0, -0.36f},    {0.13f, -0.41f}, {0.3f, -0.37f}, {0.42f, -0.24f}, {0.47f, -0.04f},
                                   {0.45f, 0.14f}, {0.38f, 0.28f},  {0.25f, 0.36f}, {0.12f, 0.33f}, {0, 0.25f}};
    std::vector<LP> p;
    for (size_t i = 0; i < rim.size(); ++i) p.push_back({rim[i].x, rim[i].y, i < 3 ? Mix(skin, Hex("#ffd54f"), 0.25f) : skin});
    MeshData m = MeshGen::Lathe(p, 20);
    const Color stem = Hex("#5d4037");
    m.Append(MeshGen::Sweep({{{0, 0.22f, 0}, 0.035f, stem}, {{0.02f, 0.36f, 0}, 0.03f, stem}, {{0.07f, 0.47f, 0}, 0.026f, stem}}, 6));
    m.Append(MeshGen::Sphere(0.5f, leaf, 10, 6), {0.19f, 0.4f, 0.03f}, Quaternion::AngleAxis(28, {0, 0, 1}), {0.26f, 0.04f, 0.13f});
    return m;
}

MeshData BowlingBall(Color c, Color swirl) {
    // Its swirl is painted on the vertices: fewer of them would paint another one.
    const MeshGen::Detail full(1);
    MeshData m = MeshGen::Sphere(0.49f, c, 18, 10);
    // The product of two sines passes 0.55 in scattered patches, and those get the swirl blended
    // in. It depends on position alone, so the same colours give the same ball each time.
    MeshGen::Paint(m, [&](const MeshVertex& v) {
        const Vector3 p = v.position * 6.0f;
        const float s = std::sin(p.x + 1.7f * std::sin(p.y * 0.9f)) * std::sin(p.z * 0.8f + p.y * 0.5f);
        return s > 0.55f ? Mix(c, swirl, 0.55f) : c;
    });
    const Color hole = Hex("#0b0f12");
    for (Vector3 n : {Vector3{0, 0.42f, 0.9f}, Vector3{-0.24f, 0.68f, 0.7f}, Vector3{0.24f, 0.68f, 0.7f}}) {
        const Vector3 d = n.Normalized();
        // Laid 0.002 above the ball's radius of 0.49, as a dot at the same depth would flicker
        // through the surface.
        AddOn(m, Dot(0.075f, hole, 10), d * 0.492f, d);
    }
    return m;
}

MeshData Marble(Color c, Color swirl) {
    // The swirl is painted on the vertices and turns three times round: fewer segments round
    // would blur it, so only the rings thin out in a coarser look.
    const int rings = MeshGen::Detail::Segments(12);
    const MeshGen::Detail full(1);
    MeshData m = MeshGen::Sphere(0.41f, c, 20, rings);
    MeshGen::Paint(m, [&](const MeshVertex& v) {
        const float a = std::atan2(v.position.z, v.position.x);
        // Three stripes round the ball, their phase turned by height: from bottom to top 7 * 0.82
        // = 5.7 radians, which carries a stripe just under a third of the way round. The half
        // blend between 0.2 and 0.5 softens its edges.
        const float s = std::sin(3 * a + 7 * v.position.y);
        return s > 0.5f ? swirl : (s > 0.2f ? Mix(c, swirl, 0.5f) : c);
    });
    return m;
}

MeshData TennisBall(Color felt, Color seam) {
    MeshData m = MeshGen::Sphere(0.46f, felt, 16, 9);
    // The seam: a closed curve lying on the ball, two lobes round each side.
    const float a = 0.64f, b = 1 - a, k = 2 * std::sqrt(a * b);
    std::vector<Vector3> path;
    const int n = 28;
    for (int i = 0; i <= n; ++i) {
        const float t = TAU * i / n;
        const Vector3 p{a * std::cos(t) + b * std::cos(3 * t), k * std::sin(2 * t), a * std::sin(t) - b * std::sin(3 * t)};
        path.push_back(p.Normalized() * 0.462f);
    }
    m.Append(Tube(path, 0.026f, seam, 4));
    return m;
}

// --- Boxes ------------------------------------------------------------------------------------

MeshData Die(Color body, Color pip) {
    const float h = 0.38f;
    MeshData m = MeshGen::RoundedBox({2 * h, 2 * h, 2 * h}, 0.11f, body, 1);
    const MeshData dot = Dot(0.068f, pip, 8);
    struct Face {
        Vector3 n, u, v;
        int count;
    };
    // Opposite faces add up to seven; the front shows five, the top three.
    const Face faces[] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 5}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 2},
                          {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 3}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 4},
                          {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 6}};
    // Pips by count: the odd ones have a centre, 2 and up a diagonal, 4 and up the other diagonal,
    // and 6 the middle of two sides. So 5 is the centre plus both diagonals. Positions are in
    // steps of 0.2 along u and v, lifted 0.003 off the face.
    for (const Face& f : faces) {
        std::vector<Vector2> at;
        const int c = f.count;
        if (c % 2 == 1) at.push_back({0, 0});
        if (c >= 2) at.insert(at.end(), {{-1, -1}, {1, 1}});
        if (c >= 4) at.insert(at.end(), {{-1, 1}, {1, -1}});
        if (c == 6) at.insert(at.end(), {{-1, 0}, {1, 0}});
        for (Vector2 p : at) AddOn(m, dot, f.n * (h + 0.003f) + f.u * (p.x * 0.2f) + f.v * (p.y * 0.2f), f.n);
    }
    return m;
}

MeshData Gift(Color paper, Color ribbon) {
    // The box ends up between y = -0.40 and 0.16. Both ribbons are 0.02 larger than it in height
    // and in their long direction, so they stand 0.01 out of the faces they run over.
    MeshData m = MeshGen::RoundedBox({0.72f, 0.56f, 0.72f}, 0.03f, paper, 0);
    m.Transform({0, -0.12f, 0});
    m.Append(MeshGen::Box({0.74f, 0.58f, 0.13f}, ribbon), {0, -0.12f, 0});
    m.Append(MeshGen::Box({0.13f, 0.58f, 0.74f}, ribbon), {0, -0.12f, 0});
    // The bow: two loops leaning apart and a knot, standing to face the front.
    const MeshData loop = MeshGen::Torus(0.1f, 0.032f, ribbon, 10, 5);
    for (int side = -1; side <= 1; side += 2) {
        // Read right to left: the loop is first stood up to face z, then leaned 35 degrees to its
        // side. The scale of 1.2 along the loop's own z becomes the upright direction once it
        // stands, so the loops are taller than wide.
        const Quaternion q = Quaternion::AngleAxis(side * 35.0f, {0, 0, 1}) * Quaternion::AngleAxis(90, Vector3::right());
        m.Append(loop, {side * 0.11f, 0.25f, 0}, q, {1, 1, 1.2f});
    }
    m.Append(MeshGen::Sphere(0.055f, Darker(ribbon, 0.9f), 8, 4), {0, 0.2f, 0});
    return m;
}

MeshData Crate(Color wood, Color frame) {
    // h is half the crate's edge and t a beam's thickness. The core reaches 0.37, so the beams,
    // reaching 0.4, stand 0.03 out of it.
    const float h = 0.4f, t = 0.1f;
    MeshData m = MeshGen::Box({0.74f, 0.74f, 0.74f}, wood);
    // Edge beams and a diagonal brace on every face.
    for (int axis = 0; axis < 3; ++axis)
        for (int a = -1; a <= 1; a += 2)
            for (int b = -1; b <= 1; b += 2) {
                // For axis 0 the beam is 0.8 long in x and sits at y and z of plus or minus 0.35;
                // three axes with four pairs of signs give the twelve edges. The indexing starts
                // at x and needs x, y and z to be neighbouring floats in that order.
                Vector3 size{t, t, t}, at{};
                (&size.x)[axis] = 2 * h;
                (&at.x)[(axis + 1) % 3] = a * (h - t / 2);
                (&at.x)[(axis + 2) % 3] = b * (h - t / 2);
                // The ends lie in the faces of the beams across them.
                Vector3 end{};
                (&end.x)[axis] = 1;
                m.Append(MeshGen::Without(MeshGen::Without(MeshGen::Box(size, frame), end), -end), at);
            }
    // The opening between the beams is 0.6 square; its diagonal less 0.02 gives a plank about 0.83
    // long.
    const float len = (2 * h - 2 * t) * std::sqrt(2.0f) - 0.02f;
    for (int axis = 0; axis < 3; ++axis)
        for (int s = -1; s <= 1; s += 2) {
            Vector3 n{};
            (&n.x)[axis] = static_cast<float>(s);
            // A plank along the face's diagonal, lying in the face.
            Vector3 u{}, v{};
            (&u.x)[(axis + 1) % 3] = 1;
            (&v.x)[(axis + 2) % 3] = 1;
            const Vector3 diag = (u + v).Normalized();
            // q points the plank's length along the diagonal; the second rotation then turns its
            // broad side from wherever q left it to the face's normal. That is why it is measured
            // from q * forward and multiplied on the left.
            const Quaternion q = MeshGen::FromTo(Vector3::right(), diag);
            const Quaternion flat = MeshGen::FromTo(q * Vector3::forward(), n);
            // Its back lies inside the crate.
            m.Append(MeshGen::Without(MeshGen::Box({len, 0.09f, 0.04f}, Darker(frame, 1.15f)), {0, 0, -1}), n * (0.37f + 0.01f),
                     flat * q);
        }
    return m;
}

MeshData Sponge(Color foam, Color scourer) {
    MeshData m = MeshGen::RoundedBox({0.8f, 0.58f, 0.8f}, 0.07f, foam, 0);
    m.Transform({0, -0.11f, 0});
    m.Append(MeshGen::RoundedBox({0.8f, 0.2f, 0.8f}, 0.05f, scourer, 0), {0, 0.3f, 0});
    // Pores on the front and the sides.
    const Color pore = Darker(foam, 0.72f);
    // A few pixels across where drawn small: four corners show the same dot.
    const int poreCorners = MeshGen::Detail::Share() < 1 ? 4 : 6;
    const Vector2 front[] = {{-0.25f, -0.02f}, {0.05f, -0.2f}, {0.22f, 0.0f}, {-0.05f, 0.04f}, {-0.2f, -0.22f}, {0.28f, -0.22f}};
    for (Vector2 p : front) {
        for (int side = 0; side < 4; ++side) {
            const Quaternion q = Quaternion::AngleAxis(90.0f * side, Vector3::up());
            // The six front pores are repeated on the four upright sides by turning them about y,
            // 24 in all. They lie at 0.402, just over the faces at 0.4.
            AddOn(m, Dot(0.04f, pore, poreCorners), q * Vector3{p.x, p.y * 1.2f, 0.402f}, q * Vector3{0, 0, 1}, {1, 1, 0.8f});
        }
    }
    return m;
}

MeshData Phone(Color body, Color keys) {
    // A desk telephone: the base with its keypad, the handset lying across the top.
    MeshData m = MeshGen::RoundedBox({0.74f, 0.34f, 0.62f}, 0.08f, body, 0);
    m.Transform({0, -0.22f, 0});
    // Two rows of three keys. They span z 0.27 to 0.33 through the base's front at 0.31, so their
    // backs are inside it and left out.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            m.Append(MeshGen::Without(MeshGen::Box({0.09f, 0.05f, 0.06f}, keys), {0, 0, -1}),
                     {(c - 1) * 0.14f, -0.25f + (1 - r) * 0.0f - r * 0.055f, 0.3f}, {}, {1, 1, 1});
    const Color hand = Darker(body, 1.25f);
    // Drawn small, the handset is a few pixels thick and its cord a wavy line a pixel or two wide:
    // a rounder handset and more turns of the cord would not show.
    const bool small = MeshGen::Detail::Share() < 1;
    m.Append(MeshGen::Sweep({{{-0.3f, 0.12f, 0}, 0.07f, hand}, {{-0.12f, 0.2f, 0}, 0.065f, hand}, {{0.12f, 0.2f, 0}, 0.065f, hand},
                             {{0.3f, 0.12f, 0}, 0.07f, hand}},
                            small ? 6 : 8));
    for (int s = -1; s <= 1; s += 2) {
        m.Append(MeshGen::Sphere(0.5f, hand, 6, 4), {s * 0.3f, 0.04f, 0}, {}, {0.2f, 0.16f, 0.26f});
        // The cradle's post: its ends are inside the base and the earpiece.
        m.Append(MeshGen::Without(MeshGen::Without(MeshGen::Cylinder(0.05f, 0.1f, Darker(body, 0.8f), 6), Vector3::up()), -Vector3::up()),
                 {s * 0.3f, -0.03f, 0});
    }
    // The coiled cord hanging off the side.
    std::vector<Vector3> coil;
    // Points and turns go down together: 16 over 5 turns and 8 over 2.5 both leave 3.2 points a
    // turn. Dropping the points alone would leave 1.6 a turn and lose the coil.
    const int points = small ? 8 : 16;
    const float turns = small ? 2.5f : 5.0f;
    for (int i = 0; i <= points; ++i) {
        const float t = static_cast<float>(i) / points;
        coil.push_back({0.4f + 0.03f * std::cos(t * turns * TAU), -0.05f - 0.25f * t, 0.03f * std::sin(t * turns * TAU)});
    }
    m.Append(Tube(coil, 0.016f, hand, 3));
    return m;
}

MeshData Cushion(Color cover, Color piping) {
    // A square drawn in between its corners, stuffed fat in the middle.
    Polygon2D::Outline o = Polar(MeshGen::Detail::Segments(20), [](float a) {
        const float c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
        // A square with rounded corners: radius 0.4 along the axes and 0.4 / 0.25^(1/6) = 0.504 at
        // 45 degrees. The next line pulls the sides in by a tenth, to 0.36, and leaves the corners
        // alone, as cos(2a) is 0 there.
        const float square = 0.4f / std::pow(std::pow(c, 6.0f) + std::pow(s, 6.0f), 1 / 6.0f);
        return square * (1 - 0.1f * std::pow(std::cos(2 * a), 2.0f));
    });
    MeshData m = Puffy(o, 0.5f, cover, cover, 6, 0.6f);
    // The piping follows the widest ring, at z = 0, where Puffy has the outline at full size. The
    // first point goes in again at the end to close the loop.
    std::vector<Vector3> seam;
    for (Vector2 p : o) seam.push_back({p.x, p.y, 0});
    seam.push_back(seam.front());
    m.Append(Tube(seam, 0.026f, piping, 3));
    for (int s = -1; s <= 1; s += 2) m.Append(MeshGen::Sphere(0.045f, piping, 6, 3), {0, 0, s * 0.25f});
    // Tassels at the corners.
    for (int i = 0; i < 4; ++i) {
        const float a = TAU * i / 4 + TAU / 8;
        const Vector3 d{std::cos(a), std::sin(a), 0};
        // Its base is inside the cushion's corner.
        m.Append(MeshGen::Without(MeshGen::Cone(0.05f, 0.12f, piping, 6), -Vector3::up()), d * 0.52f, Along(d));
    }
    return m;
}

// --- Upright things ---------------------------------------------------------------------------

MeshData SodaCan(Color paint, Color metal) {
    const Color band = Hex("#fafafa");
    // One profile from the middle of the bottom to the middle of the lid. The last points go over
    // the rim at 0.39 and back down to 0.37, which sinks the lid; the tab rests in that hollow.
    MeshData m = MeshGen::Lathe({{0, -0.38f, metal},
                                 {0.24f, -0.4f, metal},
                                 {0.3f, -0.34f, metal, true},
                                 {0.3f, -0.3f, paint},
                                 {0.3f, -0.02f, band},
                                 {0.3f, 0.06f, paint},
                                 {0.3f, 0.26f, metal},
                                 {0.25f, 0.36f, metal, true},
                                 {0.25f, 0.39f, metal, true},
                                 {0.22f, 0.37f, metal, true},
                                 {0, 0.37f, metal}},
                                20);
    // The tab's rounding is under a pixel where the can is drawn small.
    const Color tab = Darker(metal, 0.85f);
    m.Append(MeshGen::Detail::Share() < 1 ? MeshGen::Box({0.1f, 0.02f, 0.16f}, tab) : MeshGen::RoundedBox({0.1f, 0.02f, 0.16f}, 0.008f, tab, 0),
             {0, 0.385f, 0.05f});
    return m;
}

MeshData Drum(Color shell, Color head) {
    const Color hoop = Hex("#eceff1");
    MeshData m = MeshGen::Lathe({{0, -0.26f, head},
                                 {0.31f, -0.26f, shell, true},
                                 {0.31f, 0.26f, head, true},
                                 {0, 0.26f, head}},
                                16);
    for (int s = -1; s <= 1; s += 2)
        m.Append(MeshGen::Torus(0.325f, 0.03f, hoop, 14, 4), {0, s * 0.25f, 0});
    // Tension cords zigzagging round the shell.
    std::vector<Vector3> zig;
    // An even count, so that the alternation of high and low meets itself: point 16 is high like
    // point 0 and falls on it. The radius of 0.322 keeps the cord outside the shell at 0.31.
    const int n = 16;
    for (int i = 0; i <= n; ++i) {
        const float a = TAU * i / n;
        const float y = (i % 2 == 0) ? 0.21f : -0.21f;
        zig.push_back({0.322f * std::cos(a), y, 0.322f * std::sin(a)});
    }
    m.Append(Tube(zig, 0.014f, Hex("#fdd835"), 3));
    // Two sticks crossed on the head.
    for (int s = -1; s <= 1; s += 2) {
        // The two ends take opposite signs of s, which makes the sticks cross; both rise from 0.29
        // to 0.37, above the head at 0.26.
        const Vector3 a{s * 0.32f, 0.29f, -0.12f}, b{-s * 0.18f, 0.37f, 0.2f};
        m.Append(MeshGen::Sweep({{a, 0.022f, WOOD}, {b, 0.018f, WOOD}}, 5));
        m.Append(MeshGen::Sphere(0.035f, Lighter(WOOD, 0.3f), 6, 3), b);
    }
    return m;
}

MeshData Candle(Color wax, Color flame) {
    MeshData m = MeshGen::Lathe({{0, -0.34f, wax}, {0.2f, -0.34f, wax, true}, {0.2f, 0.12f, wax}, {0.17f, 0.16f, wax}, {0, 0.14f, wax}}, 16);
    // The holder: a brass dish with a ring handle.
    const Color brass = Hex("#c9a227");
    m.Append(MeshGen::Lathe({{0, -0.4f, brass}, {0.3f, -0.4f, brass, true}, {0.34f, -0.33f, brass, true}, {0.31f, -0.33f, brass, true},
                             {0.22f, -0.36f, brass}, {0, -0.36f, brass}},
                            12));
    m.Append(MeshGen::Torus(0.06f, 0.018f, brass, 8, 3), {0.36f, -0.36f, 0}, Quaternion::AngleAxis(90, Vector3::right()));
    // Drips down the side.
    const float drips[][3] = {{0.9f, 0.13f, 0.5f}, {1.9f, 0.2f, 0.7f}, {4.0f, 0.17f, 0.6f}};
    for (const auto& d : drips) {
        // Centre and height are tied so that the drips share a top edge: for a length d, 0.1 - d /
        // 2 plus half of d + 0.06 is 0.13, just over the wax's shoulder at 0.12. A longer drip
        // reaches further down instead.
        const Vector3 at{0.2f * std::cos(d[0]), 0.1f - d[1] * 0.5f, 0.2f * std::sin(d[0])};
        m.Append(MeshGen::Sphere(0.5f, wax, 6, 4), at, {}, {0.06f, d[1] + 0.06f, 0.06f});
    }
    m.Append(MeshGen::Cylinder(0.015f, 0.1f, INK, 4), {0, 0.18f, 0});
    // A flame in two tones.
    std::vector<LP> outer, inner;
    for (int i = 0; i <= 6; ++i) {
        const float t = static_cast<float>(i) / 6;
        // The power of 0.7 moves the widest point down to about t = 0.37, and the last factor
        // thins the top, which gives the drop shape. The last ring is set to 0 below so that the
        // flame closes in a point.
        const float r = 0.085f * std::sin(Mathf::PI * std::pow(t, 0.7f)) * (1.1f - t * 0.4f);
        outer.push_back({i == 6 ? 0 : r, 0.2f + 0.26f * t, flame});
        inner.push_back({i == 6 ? 0 : r * 0.55f, 0.19f + 0.16f * t, Hex("#fff176")});
    }
    m.Append(MeshGen::Lathe(outer, 8));
    // Moved 0.04 towards the front, since centred it would be hidden inside the outer flame.
    m.Append(MeshGen::Lathe(inner, 5), {0, 0, 0.04f});
    return m;
}

MeshData Carrot(Color root, Color tops) {
    std::vector<LP> p{{0, -0.45f, root}};
    for (int i = 1; i <= 8; ++i) {
        const float t = static_cast<float>(i) / 8;
        // A power below 1 makes the root swell fast above the tip: halfway up, the radius is
        // already 0.14 of the final 0.24. Alternate rings are darker, for creases, and the two
        // points after the loop round off the shoulder.
        const float r = 0.24f * std::pow(t, 0.75f);
        p.push_back({r, -0.45f + 0.63f * t, i % 2 ? root : Darker(root, 0.85f)});
    }
    p.push_back({0.15f, 0.2f, root});
    p.push_back({0, 0.21f, root});
    MeshData m = MeshGen::Lathe(p, 14);
    for (int i = 0; i < 5; ++i) {
        // Five shoots fanned from -0.9 to 0.9 radians, with z from -0.08 to 0.08 so they do not
        // lie in one plane. They start at y = 0.19, under the root's top at 0.21.
        const float a = -0.9f + 0.45f * i;
        const Vector3 tip{0.3f * std::sin(a), 0.2f + 0.25f * std::cos(a), 0.04f * (i - 2)};
        m.Append(MeshGen::Sweep({{{0, 0.19f, 0}, 0.035f, tops}, {Vector3{0, 0.19f, 0} * 0.5f + tip * 0.5f, 0.045f, tops}, {tip, 0.01f, tops}}, 6));
    }
    return m;
}

MeshData PartyHat(Color paper, Color trim) {
    std::vector<LP> p{{0, -0.41f, paper}};
    const int bands = 8;
    for (int i = 0; i <= bands; ++i) {
        const float t = static_cast<float>(i) / bands;
        // The radius falls from 0.38 to 0.02 in eight bands, with a sharp edge at the brim; the
        // point added after the loop closes the tip on the axis, where the pompom covers it.
        p.push_back({0.38f * (1 - t) + 0.02f * t, -0.41f + 0.74f * t, i % 2 ? trim : paper, i == 0});
    }
    p.push_back({0, 0.34f, paper});
    MeshData m = MeshGen::Lathe(p, 14);
    m.Append(MeshGen::Torus(0.37f, 0.035f, trim, 14, 4), {0, -0.4f, 0});
    // A fluffy pompom.
    MeshData pom = MeshGen::Sphere(0.1f, trim, 8, 5);
    MeshGen::Deform(pom, [](Vector3 p) { return p * (1 + 0.18f * std::sin(p.x * 90) * std::sin(p.y * 80)); });
    m.Append(pom, {0, 0.37f, 0});
    return m;
}

MeshData FirTree(Color needles, Color trunk) {
    const Color dark = Darker(needles, 0.8f);
    // A single profile whose radius jumps out again at each tier, as from 0.2 to 0.33. The outer
    // edges of the upper two tiers lie 0.02 below the point they spring from, so the branches
    // overhang.
    MeshData m = MeshGen::Lathe({{0, -0.45f, trunk},
                                 {0.08f, -0.45f, trunk, true},
                                 {0.08f, -0.3f, trunk, true},
                                 {0.42f, -0.3f, dark, true},
                                 {0.2f, -0.04f, needles, true},
                                 {0.33f, -0.06f, dark, true},
                                 {0.14f, 0.18f, needles, true},
                                 {0.24f, 0.16f, dark, true},
                                 {0, 0.42f, needles, true}},
                                14);
    const Color baubles[] = {Hex("#e53935"), Hex("#fdd835"), Hex("#1e88e5"), Hex("#e53935"), Hex("#fdd835")};
    const Vector3 at[] = {{0.2f, -0.24f, 0.28f}, {-0.26f, -0.2f, 0.2f}, {0.1f, 0.0f, 0.24f}, {-0.12f, 0.16f, 0.14f}, {0.3f, -0.26f, -0.1f}};
    for (int i = 0; i < 5; ++i) m.Append(MeshGen::Sphere(0.04f, baubles[i], 6, 3), at[i]);
    // Scaled to a fifth, the star's feet reach down to about y = 0.36, so it sits on the tree's
    // tip at 0.42 without a gap.
    m.Append(ItemMeshes::Star(GOLD), {0, 0.45f, 0}, {}, {0.2f, 0.2f, 0.3f});
    return m;
}

// --- Rings, facing the front ------------------------------------------------------------------

// An arc piece of a torus about z (in the xy plane) from angle a0 to a1.
MeshData TorusArc(float major, float minor, float a0, float a1, Color c, int steps, int sides) {
    std::vector<SP> path;
    for (int i = 0; i <= steps; ++i) {
        // Both ends are included, so the step count is the number of straight pieces: Lifebuoy's 2
        // steps over 45 degrees make 16 pieces round the ring.
        const float a = a0 + (a1 - a0) * i / steps;
        path.push_back({{major * std::cos(a), major * std::sin(a), 0}, minor, c});
    }
    return MeshGen::Sweep(path, sides);
}

MeshData Lifebuoy(Color c, Color bands) {
    MeshData m;
    for (int i = 0; i < 8; ++i) {
        // Starting half an arc early centres the pieces on their angles: the even ones, in the
        // band colour, sit at 0, 90, 180 and 270 degrees and the odd ones between. One piece's a1
        // is the next one's a0, so they meet end to end.
        const float a0 = TAU * i / 8 - TAU / 16, a1 = a0 + TAU / 8;
        m.Append(TorusArc(0.31f, 0.135f, a0, a1, i % 2 ? c : bands, 2, 8));
    }
    // A rope slung round the outside.
    std::vector<Vector3> rope;
    for (int i = 0; i <= 16; ++i) {
        const float a = TAU * i / 16;
        // Sampled at sixteenths of a turn, cos(8a) is 1 and -1 in turn, so the rope goes between
        // 0.455 and 0.425, out of and back into the ring's outer edge at 0.445.
        const float r = 0.44f + 0.015f * std::cos(a * 8);
        rope.push_back({r * std::cos(a), r * std::sin(a), 0.03f * std::sin(a * 8)});
    }
    m.Append(Tube(rope, 0.016f, Hex("#eceff1"), 3));
    return m;
}

MeshData Bangle(Color c, Color trim) {
    // A cuff: a flat band with raised rims, studded round the front.
    std::vector<LP> loop{{0.34f, -0.13f, trim}, {0.42f, -0.13f, trim}, {0.44f, -0.1f, c}, {0.44f, 0.1f, trim},
                         {0.42f, 0.13f, trim},  {0.34f, 0.13f, c},     {0.33f, 0, c}};
    MeshData m = MeshGen::Lathe(loop, 20, true);
    // The studs sit half sunk on the outer face at 0.44 and go on before the quarter turn, so that
    // they turn together with the cuff.
    for (int i = 0; i < 8; ++i) {
        const float a = TAU * i / 8;
        const Vector3 n{std::cos(a), 0, std::sin(a)};
        AddOn(m, Bead(trim), n * 0.44f, n, {0.07f, 0.05f, 0.07f});
    }
    m.Transform({}, Quaternion::AngleAxis(90, Vector3::right()));
    return m;
}

MeshData Donut(Color icing, Color dough) {
    // The icing's drips are painted on the ring's vertices: fewer would drip elsewhere.
    const MeshGen::Detail full(1);
    const int sides = 10;
    std::vector<LP> loop;
    for (int i = 0; i < sides; ++i) {
        const float a = -Mathf::PI / 2 + TAU * i / sides;
        loop.push_back({0.3f + 0.165f * std::cos(a), 0.14f * std::sin(a), dough});
    }
    MeshData m = MeshGen::Lathe(loop, 19, true);
    // Icing over the top, its edge running in drips.
    MeshGen::Paint(m, [&](const MeshVertex& v) {
        const float a = std::atan2(v.position.z, v.position.x);
        // The icing's edge waves between y = -0.05 and 0.03 seven times round, which makes the
        // drips. Up is still y here; the ring is turned to face z at the end, after the sprinkles
        // are on.
        return v.position.y > -0.01f + 0.04f * std::sin(7 * a) ? icing : dough;
    });
    const Color sprinkles[] = {Hex("#fafafa"), Hex("#fdd835"), Hex("#4fc3f7"), Hex("#66bb6a"), Hex("#ab47bc")};
    for (int i = 0; i < 9; ++i) {
        const float a = TAU * i / 9 + 0.3f * std::sin(i * 2.1f);
        const float r = 0.3f + 0.09f * std::sin(i * 1.7f);
        // The height of the ring's surface at radius r, from the ellipse of its cross-section: at
        // r = 0.39 it is sqrt(1 - 0.545^2) * 0.14 = 0.117. The max keeps the root's argument from
        // going negative should r leave the ring. Angles and radii vary with sines of i and not
        // random numbers, so repeated builds place the sprinkles alike.
        const float lift = std::sqrt(std::max(0.0f, 1 - std::pow((r - 0.3f) / 0.165f, 2.0f))) * 0.14f;
        const Quaternion q = Quaternion::AngleAxis(i * 47.0f, Vector3::up());
        m.Append(MeshGen::Box({0.07f, 0.02f, 0.022f}, sprinkles[i % 5]), {r * std::cos(a), lift + 0.005f, r * std::sin(a)}, q);
    }
    m.Transform({}, Quaternion::AngleAxis(90, Vector3::right()));
    return m;
}

MeshData Bagel(Color crust, Color seed) {
    const int sides = 10;
    std::vector<LP> loop;
    for (int i = 0; i < sides; ++i) {
        const float a = -Mathf::PI / 2 + TAU * i / sides;
        const float s = std::sin(a);
        loop.push_back({0.27f + 0.195f * std::cos(a), 0.135f * s, s > 0.2f ? Darker(crust, 0.82f) : s > -0.4f ? crust : Lighter(crust, 0.3f)});
    }
    MeshData m = MeshGen::Lathe(loop, 20, true);
    for (int i = 0; i < 16; ++i) {
        const float a = TAU * i / 18 + 0.25f * std::sin(i * 3.3f);
        const float r = 0.27f + 0.1f * std::sin(i * 2.3f);
        // The same surface height as for Donut's sprinkles, with this ring's 0.27, 0.195 and
        // 0.135; these numbers have to change together with the loop above.
        const float lift = std::sqrt(std::max(0.0f, 1 - std::pow((r - 0.27f) / 0.195f, 2.0f))) * 0.135f;
        AddOn(m, Dot(0.5f, seed, 6), {r * std::cos(a), lift + 0.006f, r * std::sin(a)}, {0, 1, 0}, {0.045f, 1, 0.025f});
    }
    m.Transform({}, Quaternion::AngleAxis(90, Vector3::right()));
    return m;
}

// --- Capsules ---------------------------------------------------------------------------------

MeshData Pill(Color a, Color b) {
    std::vector<LP> p = MeshGen::Arc(0, -0.22f, 0.23f, 0.23f, -Mathf::PI / 2, 0, 6, a);
    // Two points at the same place with different colours, so that one half ends in a hard line
    // where the other begins. At 0.235 they also stand 0.005 out of the ends' 0.23, as a seam.
    p.push_back({0.235f, 0, a, true});
    p.push_back({0.235f, 0.0f, b, true});
    const auto top = MeshGen::Arc(0, 0.22f, 0.23f, 0.23f, 0, Mathf::PI / 2, 6, b);
    p.push_back({0.23f, 0.02f, b});
    p.insert(p.end(), top.begin(), top.end());
    return MeshGen::Lathe(p, 16);
}

// A capsule along y bent into an arc towards +x, with a lumpy surface.
MeshData BentCapsule(float radius, float length, float bend, Color c, const std::function<float(Vector3)>& bump, int segments) {
    MeshData m = MeshGen::Capsule(radius, length, c, segments);
    // The bump widens x and z first, then x is shifted by a parabola: the full bend at the middle
    // and none at half the length either way. For JellyBean, 0.92 long with bend 0.12, a point at
    // y = 0.23 moves 0.12 * (1 - 0.25) = 0.09. The length must not be 0.
    MeshGen::Deform(m, [&](Vector3 p) {
        const float b = bump(p);
        const Vector3 q{p.x * (1 + b), p.y, p.z * (1 + b)};
        return Vector3{q.x + bend * (1 - std::pow(q.y / (length / 2), 2.0f)), q.y, q.z};
    });
    return m;
}

MeshData JellyBean(Color c, Color speck) {
    // The specks are painted on the vertices: fewer would speckle it otherwise.
    const MeshGen::Detail full(1);
    MeshData m = BentCapsule(0.22f, 0.92f, 0.12f, c, [](Vector3) { return 0.0f; }, 14);
    MeshGen::Paint(m, [&](const MeshVertex& v) {
        const Vector3 p = v.position * 14.0f;
        return std::sin(p.x) * std::sin(p.y * 1.3f) * std::sin(p.z) > 0.45f ? speck : c;
    });
    return m;
}

MeshData Pickle(Color c, Color wart) {
    // Two vertices a bump round: with fewer the bumps and warts would come out another pattern.
    const MeshGen::Detail full(1);
    auto bump = [](Vector3 p) {
        const float a = std::atan2(p.z, p.x);
        // Seven waves round and about four along the 0.96 length (26 * 0.96 / TAU), so the bumps
        // lie in a chequered pattern, up to 9% in or out.
        return 0.09f * std::sin(7 * a) * std::sin(p.y * 26);
    };
    MeshData m = BentCapsule(0.2f, 0.96f, 0.06f, c, bump, 14);
    MeshGen::Paint(m, [&](const MeshVertex& v) {
        const float a = std::atan2(v.position.z, v.position.x - 0.1f);
        return std::sin(7 * a) * std::sin(v.position.y * 26) > 0.5f ? wart : c;
    });
    return m;
}

// --- Flat things, facing the front ------------------------------------------------------------

Polygon2D::Outline StarOutline(int points, float outer, float inner, float round = 0) {
    // t is 1 along an arm and 0 midway between two: the angle is measured from straight up, folded
    // into one sector and mirrored. Adding four turns keeps fmod's argument positive, as it would
    // return negative values for angles below 90 degrees. With radii 0.5 and 0.17, t = 0.5 gives
    // 0.335 sharp and 0.211 soft, so full rounding makes slimmer arms with wider hollows.
    return Polar(points * 6, [=](float a) {
        // Blend a sharp star with a rounded one: `round` 0 keeps straight edges.
        const float t = std::fabs(std::fmod(a - Mathf::PI / 2 + TAU * 4, TAU / points) / (TAU / points) * 2 - 1);
        const float sharp = inner + (outer - inner) * std::pow(t, 1.0f);
        const float soft = inner + (outer - inner) * std::pow(t, 3.0f);
        return sharp * (1 - round) + soft * round;
    });
}

MeshData GoldStar(Color c, Color rim) {
    Polygon2D::Outline o;
    const int points = 5;
    // The same ten corners as the five-pointed ItemMeshes::Star, the 0.03 shift included, but
    // domed by Puffy; Flatten afterwards gives the faces hard edges.
    for (int i = 0; i < points * 2; ++i) {
        const float a = Mathf::PI / 2 + Mathf::PI * i / points;
        const float r = (i % 2 == 0) ? 0.5f : 0.22f;
        o.push_back({r * std::cos(a), r * std::sin(a) - 0.03f});
    }
    MeshData m = Puffy(o, 0.34f, c, rim, 10, 0.25f);
    m.Flatten();
    return m;
}

MeshData Starfish(Color c, Color dots) {
    const auto o = StarOutline(5, 0.5f, 0.17f, 1.0f);
    MeshData m = Puffy(o, 0.2f, c, Darker(c, 0.8f), 6, 0.5f);
    for (int arm = 0; arm < 5; ++arm) {
        // Starts straight up like the arms of StarOutline, so the dots run along them: three to an
        // arm, at 0.1, 0.2 and 0.3 from the middle, on the front.
        const float a = Mathf::PI / 2 + TAU * arm / 5;
        for (int k = 0; k < 3; ++k) {
            const float r = 0.1f + 0.1f * k;
            const float top = 0.1f * std::pow(std::max(0.0f, 1 - r / 0.5f), 0.5f);
            AddOn(m, Dot(0.03f, dots, 6), {r * std::cos(a), r * std::sin(a), top + 0.006f}, {0, 0, 1});
        }
    }
    return m;
}

// The curve of ItemMeshes::Heart, scaled after it is centred. The origin lies between the lobes
// and the tip, and a ray from there meets the outline once, as Puffy needs. The raw curve runs
// clockwise, so the reversal leaves it in the same direction as the other outlines.
Polygon2D::Outline HeartOutline(int steps, float scale) {
    Polygon2D::Outline o;
    for (int i = 0; i < steps; ++i) {
        const float t = TAU * i / steps;
        const float x = 16 * std::pow(std::sin(t), 3.0f);
        const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        o.push_back({x / 34.0f * scale, (y + 3.0f) / 34.0f * scale});
    }
    if (Polygon2D::SignedArea(o) < 0) std::reverse(o.begin(), o.end());
    return o;
}

MeshData PuffyHeart(Color c) {
    MeshData m = Puffy(HeartOutline(24, 1.0f), 0.36f, c, Darker(c, 0.85f), 8, 0.3f);
    m.Append(MeshGen::Sphere(0.5f, Lighter(c, 0.6f), 8, 4), {0.2f, 0.16f, 0.14f}, Quaternion::AngleAxis(-35, {0, 0, 1}),
             {0.13f, 0.07f, 0.05f});
    return m;
}

MeshData JadeHeart(Color c, Color setting) {
    Polygon2D::Outline o = HeartOutline(24, 0.82f);
    // The heart is smaller and lowered to leave room for the loop within about the same height:
    // the tip ends at about -0.40 and the loop's top at 0.47.
    for (auto& p : o) p.y -= 0.06f;
    MeshData m = Puffy(o, 0.3f, c, Lighter(c, 0.25f), 4, 0.6f);
    m.Flatten();
    // The bail and loop it hangs by.
    m.Append(MeshGen::Sphere(0.05f, setting, 8, 5), {0, 0.25f, 0});
    m.Append(MeshGen::Torus(0.08f, 0.022f, setting, 14, 6), {0, 0.37f, 0}, Quaternion::AngleAxis(90, Vector3::right()));
    return m;
}

MeshData Boomerang(Color c, Color stripes) {
    // The centre line: a wide V opening to +x with its elbow on the left.
    auto centre = [](float s) { return Vector2{-0.3f + 0.52f * s * s, 0.4f * s}; };
    auto width = [](float s) { return 0.14f * (1 - 0.2f * s * s); };
    Polygon2D::Outline top, bottom;
    const int n = 14;
    for (int i = 0; i <= n; ++i) {
        const float s = -1 + 2.0f * i / n;
        // The direction comes from two nearby points; clamping s makes that one-sided at the ends,
        // and its length stays above zero, so the division is defined. The edges are the centre
        // line moved by the half width to either side, 0.14 at the elbow and 0.112 at the tips.
        const Vector2 p = centre(s), q = centre(std::min(1.0f, s + 0.01f)) - centre(std::max(-1.0f, s - 0.01f));
        const float len = q.Magnitude();
        const Vector2 nrm{-q.y / len, q.x / len};
        top.push_back(p + nrm * width(s));
        bottom.push_back(p - nrm * width(s));
    }
    Polygon2D::Outline o(bottom.begin(), bottom.end());
    // Up along one edge and back down the other, hence the reversed range; otherwise the outline
    // would cross itself.
    o.insert(o.end(), top.rbegin(), top.rend());
    if (Polygon2D::SignedArea(o) < 0) std::reverse(o.begin(), o.end());
    MeshData m = MeshGen::Extrude({o}, 0.1f, c);
    MeshGen::SmoothNormals(m, 50);
    // Painted bands across each arm, on both faces.
    for (float s : {-0.7f, -0.5f, 0.5f, 0.7f}) {
        // The band is turned to the centre line's direction here. At 0.052 from the middle and
        // 0.012 thick it stands 0.008 out of the face at 0.05, and it stops 0.005 short of either
        // edge.
        const Vector2 p = centre(s), q = centre(s + 0.01f) - centre(s - 0.01f);
        const float ang = std::atan2(q.y, q.x) * Mathf::Rad2Deg;
        for (int f = -1; f <= 1; f += 2)
            m.Append(MeshGen::Box({0.05f, 2 * width(s) - 0.01f, 0.012f}, stripes), {p.x, p.y, f * 0.052f},
                     Quaternion::AngleAxis(ang, {0, 0, 1}));
    }
    return m;
}

MeshData FirstAid(Color c, Color cross) {
    MeshData m = MeshGen::RoundedBox({0.78f, 0.58f, 0.26f}, 0.06f, c, 1);
    m.Transform({0, -0.08f, 0});
    const float a = 0.06f, b = 0.19f;
    Polygon2D::Outline o{{a, -b}, {a, -a}, {b, -a}, {b, a}, {a, a}, {a, b}, {-a, b}, {-a, a}, {-b, a}, {-b, -a}, {-a, -a}, {-a, -b}};
    const MeshData plus = MeshGen::Extrude({o}, 0.02f, cross);
    // Centred on the faces at z = 0.13, the 0.02 thick cross stands 0.01 out of them and leaves no
    // gap behind.
    m.Append(plus, {0, -0.08f, 0.13f});
    m.Append(plus, {0, -0.08f, -0.13f});
    // Handle and clasp.
    std::vector<Vector3> handle;
    for (int i = 0; i <= 8; ++i) {
        const float t = Mathf::PI * i / 8;
        handle.push_back({0.16f * std::cos(t), 0.2f + 0.13f * std::sin(t), 0});
    }
    m.Append(Tube(handle, 0.03f, Darker(cross, 0.8f), 6));
    m.Append(MeshGen::Box({0.78f, 0.03f, 0.27f}, Hex("#cfd8dc")), {0, 0.08f, 0});
    return m;
}

MeshData Clover(Color c, Color vein) {
    MeshData m;
    Polygon2D::Outline leaf = HeartOutline(16, 0.5f);
    for (int i = 0; i < 4; ++i) {
        // Each leaf's tip points at the middle.
        const float ang = 45.0f + 90.0f * i;
        MeshData l = Puffy(leaf, 0.1f, c, Darker(c, 0.8f), 4, 0.5f);
        // The leaf's tip is at about -0.21, so moving it up by 0.2 brings the tip to the origin.
        // The turn has to come second, or the move would push the four leaves the same way. The
        // angles start at 45, so the leaves lie on the diagonals.
        l.Transform({0, 0.2f, 0});
        l.Transform({}, Quaternion::AngleAxis(ang, {0, 0, 1}));
        m.Append(l);
        // The leaf was built pointing up, so after its turn it runs along that angle plus 90
        // degrees; the vein is laid on that line, half sunk at the front face.
        const float r = ang * Mathf::Deg2Rad + Mathf::PI / 2;
        m.Append(MeshGen::Box({0.14f, 0.02f, 0.02f}, vein), {0.1f * std::cos(r), 0.1f * std::sin(r), 0.05f},
                 Quaternion::AngleAxis(ang + 90, {0, 0, 1}));
    }
    m.Append(MeshGen::Sweep({{{0, 0, 0}, 0.03f, c}, {{0.08f, -0.25f, 0}, 0.028f, c}, {{0.2f, -0.42f, 0}, 0.02f, Darker(c, 0.8f)}}, 6));
    return m;
}

// --- Gems -------------------------------------------------------------------------------------

// A round brilliant seen from its side, table up: the gem of every jeweller's sign.
MeshData Ruby(Color c) {
    // Its facets are its segments.
    const MeshGen::Detail full(1);
    // The profile of ItemMeshes::Gem with 12 sides, in tones that grow lighter upwards: dark at
    // the point, pale on the table.
    MeshData m = MeshGen::Lathe({{0, -0.42f, Darker(c, 0.7f), true},
                                 {0.45f, 0.04f, c, true},
                                 {0.45f, 0.1f, Lighter(c, 0.2f), true},
                                 {0.28f, 0.28f, Lighter(c, 0.45f), true},
                                 {0, 0.28f, Lighter(c, 0.45f), true}},
                                12);
    m.Flatten();
    return m;
}

MeshData Sapphire(Color c) {
    // A trillion: a triangle with softly bowed sides, point up.
    Polygon2D::Outline o;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i) {
            const float a = Mathf::PI / 2 + TAU * k / 3 + TAU / 3 * i / 4;
            // A side has four points, the first being its corner at full radius. Midway, at i = 2,
            // the factor is 1 - 0.32 = 0.68, where a straight side would be at 0.5 of the corner's
            // radius, so the sides bow outwards.
            const float bow = 1 - 0.32f * std::sin(Mathf::PI * i / 4);
            o.push_back({0.56f * bow * std::cos(a), 0.56f * bow * std::sin(a) - 0.04f});
        }
    return CutStone(o, 0.15f, 0.32f, 0.55f, c);
}

MeshData Emerald(Color c) {
    // An octagon: a rectangle with its corners cut.
    const float w = 0.45f, h = 0.5f, k = 0.14f;
    // Anticlockwise from the lower right; k takes 0.14 off both sides of a corner. The stone has
    // its own loft because CutStone ends in a point, while this one has a flat bottom at 0.6 of
    // the outline.
    Polygon2D::Outline o{{w, -h + k}, {w, h - k}, {w - k, h}, {-w + k, h}, {-w, h - k}, {-w, -h + k}, {-w + k, -h}, {w - k, -h}};
    // Step cut: a flat pavilion and a broad table.
    Polygon2D::Outline section;
    for (Vector2 p : o) section.push_back({p.x, -p.y});
    MeshData m = MeshGen::Loft(section,
                               {{0, -0.2f, Darker(c, 0.65f)},
                                {0.6f, -0.2f, Darker(c, 0.75f)},
                                {1.0f, 0, c},
                                {1.0f, 0.04f, Lighter(c, 0.2f)},
                                {0.85f, 0.12f, Lighter(c, 0.35f)},
                                {0.7f, 0.16f, Lighter(c, 0.5f)},
                                {0, 0.16f, Lighter(c, 0.5f)}},
                               1);
    m.Flatten();
    m.Transform({}, Quaternion::AngleAxis(90, Vector3::right()));
    return m;
}

MeshData Topaz(Color c) {
    // A kite cut: long point up, short point down, its sides gently bowed.
    const Vector2 corners[] = {{0, 0.64f}, {-0.47f, 0.06f}, {0, -0.5f}, {0.47f, 0.06f}};
    Polygon2D::Outline o;
    for (int k = 0; k < 4; ++k) {
        const Vector2 a = corners[k], b = corners[(k + 1) % 4];
        for (int i = 0; i < 3; ++i) {
            // t stops at 2/3, since the next side begins with its own corner. The factor pushes
            // points out from the origin: the first side's point at 1/3, (-0.157, 0.447), times
            // 1.104 becomes (-0.173, 0.493).
            const float t = i / 3.0f;
            const Vector2 p = a + (b - a) * t;
            o.push_back(p * (1 + 0.12f * std::sin(Mathf::PI * t)));
        }
    }
    return CutStone(o, 0.15f, 0.32f, 0.55f, c);
}

// --- Hull shapes --------------------------------------------------------------------------------

MeshData Cheese(Color c, Color rind) {
    // A wedge: the cut face towards the front, the rind at the back.
    Polygon2D::Outline o{{-0.44f, -0.34f}, {0.44f, -0.34f}, {0.44f, 0.3f}};
    MeshData m = MeshGen::Extrude({o}, 0.5f, c);
    // The turn moves the high end from right to left, so the wedge falls away to the right. The
    // rind gets the same turn to stay in line, and at z -0.285 to -0.245 it overlaps the back at
    // -0.25.
    m.Transform({}, Quaternion::AngleAxis(180, Vector3::up()));
    m.Append(MeshGen::Extrude({o}, 0.04f, rind), {0, 0, -0.265f}, Quaternion::AngleAxis(180, Vector3::up()));
    // Holes: darker dents on the faces.
    const Color hole = Darker(c, 0.75f);
    const Vector3 front[] = {{0.2f, -0.2f, 0.25f}, {-0.1f, -0.25f, 0.25f}, {-0.25f, -0.1f, 0.25f}, {0.05f, -0.05f, 0.25f}};
    for (Vector3 p : front) AddOn(m, Dot(0.045f, hole), p + Vector3{0, 0, 0.004f}, {0, 0, 1});
    const Vector3 slope = Vector3{-0.56f, 0.84f, 0}.Normalized();
    const Vector3 onSlope[] = {{-0.2f, -0.08f, 0.08f}, {0.1f, 0.11f, -0.12f}, {-0.05f, 0.01f, 0.14f}};
    for (Vector3 p : onSlope) AddOn(m, Dot(0.04f, hole), p + slope * 0.004f, slope);
    return m;
}

MeshData Tent(Color canvas, Color door) {
    Polygon2D::Outline o{{-0.42f, -0.38f}, {0.42f, -0.38f}, {0, 0.34f}};
    MeshData m = MeshGen::Extrude({o}, 0.66f, canvas);
    Polygon2D::Outline flap{{-0.2f, -0.38f}, {0.2f, -0.38f}, {0, 0.0f}};
    // The door reaches out of the front at z = 0.33, and the slit lies in front of the door at
    // 0.35; layers in one plane would flicker through each other.
    m.Append(MeshGen::Extrude({flap}, 0.02f, door), {0, 0, 0.335f});
    m.Append(MeshGen::Box({0.015f, 0.36f, 0.01f}, INK), {0, -0.2f, 0.35f});
    // Poles out of the ridge and pegged guy lines.
    for (int s = -1; s <= 1; s += 2) {
        m.Append(MeshGen::Cylinder(0.015f, 0.12f, WOOD, 5), {0, 0.38f, s * 0.3f});
        m.Append(Tube({{0, 0.34f, s * 0.33f}, {0, -0.38f, s * 0.46f}}, 0.007f, Hex("#eceff1"), 3));
    }
    m.Append(MeshGen::Box({0.9f, 0.02f, 0.72f}, Darker(canvas, 0.7f)), {0, -0.39f, 0});
    return m;
}

MeshData RingTrinket(Color stone, Color band) {
    MeshData m = MeshGen::Placed(MeshGen::Torus(0.3f, 0.055f, band, 20, 6), {0, -0.1f, 0}, Quaternion::AngleAxis(90, Vector3::right()));
    // The setting: a cup with four prongs holding a big stone.
    m.Append(MeshGen::Lathe({{0, 0.18f, band}, {0.09f, 0.2f, band}, {0.14f, 0.27f, band, true}, {0, 0.27f, band}}, 10));
    std::vector<LP> gem{{0, 0.17f, Darker(stone, 0.7f)}, {0.19f, 0.3f, stone, true}, {0.19f, 0.33f, Lighter(stone, 0.3f), true},
                        {0.12f, 0.42f, Lighter(stone, 0.55f), true}, {0, 0.42f, Lighter(stone, 0.55f)}};
    MeshData g = MeshGen::Lathe(gem, 8);
    // Flattened on its own before it is added, so the stone's facets stay hard while the band and
    // the setting remain smooth.
    g.Flatten();
    m.Append(g);
    for (int i = 0; i < 4; ++i) {
        // Starting at 45 degrees leaves the front of the stone clear. The prongs lean from 0.13
        // out to 0.2, just beyond the stone's edge at 0.19.
        const float a = TAU * i / 4 + TAU / 8;
        m.Append(Tube({{0.13f * std::cos(a), 0.26f, 0.13f * std::sin(a)}, {0.2f * std::cos(a), 0.33f, 0.2f * std::sin(a)}}, 0.022f, band, 4));
    }
    return m;
}

MeshData BananaTrinket(Color c, Color tips) {
    MeshData m = ItemMeshes::Banana(c, 18, 10);
    // uv.x runs along the banana and uv.y round it, so 0.07 and 0.95 are the limits Banana uses
    // for its own tips. With 10 steps round, uv.y * 12 + 0.5 cut to a whole number is a multiple
    // of 3 at steps 0, 5 and 10, which darkens a line on the inner and on the outer side.
    MeshGen::Paint(m, [&](const MeshVertex& v) {
        if (v.uv.x < 0.07f || v.uv.x > 0.95f) return tips;
        // Faint ridges along its length.
        return static_cast<int>(v.uv.y * 12 + 0.5f) % 3 == 0 ? Darker(c, 0.9f) : c;
    });
    // The stalk out of the left tip.
    const float a = -0.85f;
    // Repeats Banana's own arc, bend 0.75, half span 0.85 and drop 0.18, to find its left end; the
    // two must change together. The second vector is the way the tip points, and the 0.1 long
    // stalk, moved 0.04 along it, starts 0.01 inside the tip.
    const Vector3 tip{0.75f * std::sin(a), 0.75f * (1 - std::cos(a)) - 0.18f, 0}, out{-std::cos(a), -std::sin(a), 0};
    m.Append(MeshGen::Cylinder(0.03f, 0.1f, tips, 6), tip + out * 0.04f, Along(out));
    return m;
}

// --- Eggs ---------------------------------------------------------------------------------------

std::vector<LP> EggProfile(float height, float radius, const std::function<Color(float)>& colour, int steps = 14) {
    std::vector<LP> p;
    for (int i = 0; i <= steps; ++i) {
        const float phi = Mathf::PI * i / steps;
        const float y = -std::cos(phi) * height / 2;
        // The factor is larger below the middle than above: for height 1 it goes from 1.28 at the
        // bottom to 0.72 at the top, so the egg is fat below. A smaller height lessens the
        // difference.
        const float r = std::sin(phi) * radius * (1.0f - 0.28f * y / 0.5f * (height / 1.0f));
        // The colour is asked for at the height of each profile point and nowhere between, so
        // whether a band shows depends on the step count.
        p.push_back({i == 0 || i == steps ? 0.0f : r, y, colour(y)});
    }
    return p;
}

MeshData EggInCup(Color shell, Color cup) {
    MeshData m = MeshGen::Lathe(EggProfile(0.74f, 0.29f, [&](float) { return shell; }, 10), 14);
    // Lifts the egg to between y = -0.25 and 0.49. Its lower end passes through the cup's inner
    // floor at -0.1 and is hidden there, so the cup needs no fitted hollow.
    m.Transform({0, 0.12f, 0});
    m.Append(MeshGen::Lathe({{0, -0.48f, cup},
                             {0.2f, -0.48f, cup, true},
                             {0.2f, -0.44f, cup, true},
                             {0.07f, -0.38f, cup},
                             {0.07f, -0.3f, cup},
                             {0.25f, -0.2f, cup},
                             {0.32f, 0.0f, cup, true},
                             {0.27f, 0.0f, Darker(cup, 0.7f), true},
                             {0, -0.1f, Darker(cup, 0.7f)}},
                            14));
    return m;
}

MeshData EasterEgg(Color c, Color bands) {
    // The limits go with the 14 steps used below: points 5 and 9 lie at y = -0.217 and 0.217, and
    // they alone fall in the two bands. Another step count can move them out.
    auto colour = [&](float y) { return (y > -0.22f && y < -0.12f) || (y > 0.14f && y < 0.22f) ? bands : c; };
    MeshData m = MeshGen::Lathe(EggProfile(1.0f, 0.36f, colour, 14), 14);
    std::vector<Vector3> zig;
    for (int i = 0; i <= 20; ++i) {
        const float a = TAU * i / 20;
        const float y = (i % 2 ? 0.07f : -0.05f);
        // The egg's radius at height y, worked out with a base of 0.371 against the profile's 0.36
        // so that the cord lies on the surface; sin(acos(-2y)) is the sine EggProfile gets from
        // phi. As 20 is even, the zigzag ends where it began.
        const float r = 0.371f * (1.0f - 0.28f * y) * std::sin(std::acos(-y / 0.5f * 1.0f)) + 0.004f;
        zig.push_back({r * std::cos(a), y, r * std::sin(a)});
    }
    m.Append(Tube(zig, 0.018f, Hex("#fafafa"), 3));
    return m;
}

MeshData Avocado(Color skin, Color pit) {
    // Half an avocado, its cut face to the front.
    std::vector<LP> p;
    const int steps = 12;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        const float y = -0.48f + 0.94f * t;
        // The last factor falls from 1.05 to 0.5, which makes the bottom broad and the neck slim:
        // 0.24 at t = 0.25 against 0.17 at 0.75. The poles are set to 0, as a sine just under 0
        // would give NaN with a power of 0.8.
        const float r = (i == 0 || i == steps) ? 0 : 0.35f * std::pow(std::sin(Mathf::PI * t), 0.8f) * (1.05f - 0.55f * t);
        p.push_back({r, y, skin});
    }
    MeshData m = MeshGen::Lathe(p, 16);
    const Color flesh = Hex("#d7e58a"), rim = Hex("#9ccc65");
    // Cuts the fruit by pushing everything in front of z = 0.05 back onto that plane; no triangles
    // are removed.
    MeshGen::Deform(m, [](Vector3 v) { return Vector3{v.x, v.y, std::min(v.z, 0.05f)}; }, 45);
    MeshGen::Paint(m, [&](const MeshVertex& v) {
        // Painting comes after the cut, since it knows the cut face by its normal pointing to the
        // front; the rest keeps the skin. The distance is taken from the pit's centre at y = -0.12
        // with height counted less, so the flesh is an upright oval.
        if (v.normal.z < 0.95f) return v.color;
        const float r = std::sqrt(v.position.x * v.position.x + (v.position.y + 0.12f) * (v.position.y + 0.12f) * 0.6f);
        return r > 0.25f ? rim : flesh;
    });
    m.Append(MeshGen::Sphere(0.15f, pit, 10, 6), {0, -0.12f, 0.03f});
    return m;
}

MeshData GoldenEgg(Color c, Color shine) {
    auto colour = [&](float y) { return std::fabs(y - 0.05f) < 0.035f ? shine : c; };
    MeshData m = MeshGen::Lathe(EggProfile(1.0f, 0.36f, colour, 14), 14);
    // Sparkles on the front.
    const Vector3 at[] = {{-0.14f, 0.22f, 0.27f}, {0.16f, -0.16f, 0.32f}};
    for (Vector3 p : at) m.Append(ItemMeshes::Star(Color::white(), 4), p, {}, {0.2f, 0.2f, 0.2f});
    return m;
}

// --- Mushrooms ------------------------------------------------------------------------------------

MeshData Toadstool(Color cap, Color stem) {
    MeshData m = MeshGen::Lathe({{0, -0.45f, stem}, {0.15f, -0.45f, stem, true}, {0.17f, -0.38f, stem}, {0.13f, -0.1f, stem},
                                 {0.12f, 0.06f, stem, true}, {0, 0.06f, stem}},
                                12);
    std::vector<LP> top{{0, 0.0f, Darker(stem, 0.85f)}};
    const auto dome = MeshGen::Arc(0, 0.02f, 0.5f, 0.45f, 0.0f, Mathf::PI / 2, 7, cap);
    top.insert(top.end(), dome.begin(), dome.end());
    top[1].sharp = true;  // the rim
    top.back().r = 0;
    m.Append(MeshGen::Lathe(top, 16));
    // White spots lying on the dome.
    const Vector3 spots[] = {{0.0f, 0.47f, 0.0f},    {0.3f, 0.36f, 0.1f},  {-0.22f, 0.38f, 0.24f}, {-0.12f, 0.36f, -0.3f},
                             {0.2f, 0.36f, -0.26f},  {0.1f, 0.3f, 0.36f},  {-0.34f, 0.28f, -0.04f}};
    for (Vector3 p : spots) {
        // The normal of an ellipsoid is the position over the squared half axes: 0.25 is 0.5
        // squared and 0.2025 is 0.45 squared. The spot's direction is then stretched by the same
        // half axes, which lands it on the dome even where the listed point is a little off it:
        // (0, 0.47, 0) stays where it is.
        const Vector3 n = Vector3::Scale(p - Vector3{0, 0.02f, 0}, {1 / 0.25f, 1 / 0.2025f, 1 / 0.25f}).Normalized();
        const Vector3 d = (p - Vector3{0, 0.02f, 0}).Normalized();
        const Vector3 on{d.x * 0.5f, 0.02f + d.y * 0.45f, d.z * 0.5f};
        AddOn(m, Dot(0.07f, stem, 8), on + n * 0.006f, n);
    }
    return m;
}

MeshData Bluecap(Color cap, Color stem) {
    MeshData m = MeshGen::Lathe({{0, -0.45f, stem},
                                 {0.1f, -0.45f, stem, true},
                                 {0.11f, -0.4f, stem},
                                 {0.075f, -0.1f, stem},
                                 {0.07f, 0.1f, stem, true},
                                 {0, 0.1f, stem}},
                                12);
    // A tall pointed cap with dark gills under it.
    std::vector<LP> top{{0, 0.02f, Darker(cap, 0.45f)}, {0.34f, -0.02f, cap, true}};
    for (int i = 1; i <= 7; ++i) {
        const float t = static_cast<float>(i) / 7;
        // The height rises fast near the rim while the radius holds, then the radius falls to 0 at
        // t = 1; the sine draws the flanks in by up to a tenth. The middle of the underside, at
        // 0.02, lies above the rim at -0.02, so the cap is hollow below.
        top.push_back({0.34f * std::pow(1 - t, 0.7f) * (1 - 0.1f * std::sin(Mathf::PI * t)), -0.02f + 0.48f * std::pow(t, 0.8f), cap});
    }
    top.back().r = 0;
    m.Append(MeshGen::Lathe(top, 18));
    m.Append(MeshGen::Torus(0.085f, 0.02f, stem, 12, 5), {0, -0.16f, 0});
    return m;
}

// --- Bottles ----------------------------------------------------------------------------------

MeshData Milk(Color glass, Color cap) {
    // A single profile for glass and cap: the cap's lip steps out from 0.13 to 0.145 over the
    // neck, so no second part has to be joined on.
    return MeshGen::Lathe({{0, -0.48f, glass},
                           {0.22f, -0.48f, glass},
                           {0.25f, -0.44f, glass},
                           {0.25f, -0.3f, glass},
                           {0.25f, -0.26f, cap},
                           {0.25f, -0.08f, glass},
                           {0.24f, 0.04f, glass},
                           {0.17f, 0.2f, glass},
                           {0.13f, 0.3f, glass},
                           {0.13f, 0.34f, cap, true},
                           {0.145f, 0.36f, cap, true},
                           {0.145f, 0.44f, cap, true},
                           {0, 0.46f, cap}},
                          18);
}

MeshData Potion(Color liquid, Color stopper) {
    const Color glass = Lighter(liquid, 0.65f);
    std::vector<LP> p = MeshGen::Arc(0, -0.2f, 0.28f, 0.28f, -Mathf::PI / 2, Mathf::PI * 0.36f, 8, liquid);
    // Sets the liquid's level: arc points above y = -0.08 turn to glass. With 8 steps these are
    // the last three, the first of them at -0.077, so a change of step count can shift the level.
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i].y > -0.08f) p[i].color = glass;
    p.push_back({0.08f, 0.08f, glass});
    p.push_back({0.07f, 0.26f, glass, true});
    p.push_back({0.1f, 0.27f, glass, true});
    p.push_back({0.1f, 0.3f, glass, true});
    p.push_back({0, 0.3f, glass});
    MeshData m = MeshGen::Lathe(p, 14);
    // The stopper's foot is inside the neck.
    m.Append(MeshGen::Without(
        MeshGen::Lathe({{0, 0.26f, stopper}, {0.07f, 0.26f, stopper, true}, {0.09f, 0.42f, stopper, true}, {0, 0.44f, stopper}}, 10),
        -Vector3::up()));
    // Bubbles.
    m.Append(MeshGen::Sphere(0.035f, Lighter(liquid, 0.5f), 6, 3), {0.08f, -0.06f, 0.22f});
    m.Append(MeshGen::Sphere(0.025f, Lighter(liquid, 0.5f), 6, 3), {-0.05f, -0.0f, 0.22f});
    return m;
}

MeshData Ketchup(Color sauce, Color cap) {
    const Color label = Hex("#fff59d");
    MeshData m = MeshGen::Lathe({{0, -0.48f, sauce},
                                 {0.2f, -0.48f, sauce},
                                 {0.23f, -0.42f, sauce},
                                 {0.23f, -0.3f, label},
                                 {0.23f, -0.08f, sauce},
                                 {0.2f, 0.1f, sauce},
                                 {0.15f, 0.16f, cap, true},
                                 {0.16f, 0.17f, cap, true},
                                 {0.16f, 0.27f, cap, true},
                                 {0.06f, 0.3f, cap},
                                 {0.045f, 0.42f, cap},
                                 {0.02f, 0.47f, cap, true},
                                 {0, 0.47f, cap}},
                                18);
    return m;
}

// --- Cups ---------------------------------------------------------------------------------------

MeshData Mug(Color c, Color coffee) {
    // Up the outside, over the rim and down the inside as far as the coffee at 0.2; the profile
    // closes there, so no inner wall is built under the surface.
    MeshData m = MeshGen::Lathe({{0, -0.4f, c},
                                 {0.27f, -0.4f, c, true},
                                 {0.29f, 0.3f, c, true},
                                 {0.25f, 0.3f, c, true},
                                 {0.245f, 0.2f, coffee, true},
                                 {0, 0.2f, coffee}},
                                20);
    std::vector<Vector3> handle;
    for (int i = 0; i <= 10; ++i) {
        const float t = -Mathf::PI / 2 + Mathf::PI * i / 10;
        // Half a circle whose ends, at x = 0.26, lie inside the mug's side, which hides them.
        handle.push_back({0.26f + 0.17f * std::cos(t), -0.03f + 0.19f * std::sin(t), 0});
    }
    m.Append(Tube(handle, 0.05f, c, 7));
    m.Append(MeshGen::Torus(0.285f, 0.018f, Lighter(c, 0.7f), 20, 4), {0, 0.06f, 0});
    return m;
}

MeshData Teacup(Color c, Color rim) {
    const Color tea = Hex("#b5651d");
    MeshData m = MeshGen::Lathe({{0, -0.24f, c},
                                 {0.13f, -0.24f, c, true},
                                 {0.22f, -0.18f, c},
                                 {0.3f, -0.02f, c},
                                 {0.33f, 0.06f, rim, true},
                                 {0.305f, 0.06f, c, true},
                                 {0.28f, 0.0f, tea, true},
                                 {0, 0.0f, tea}},
                                14);
    // The saucer.
    m.Append(MeshGen::Lathe({{0, -0.32f, c}, {0.3f, -0.32f, c}, {0.45f, -0.24f, rim, true}, {0.42f, -0.23f, c, true}, {0.15f, -0.26f, c},
                             {0, -0.26f, c}},
                            14));
    std::vector<Vector3> handle;
    for (int i = 0; i <= 8; ++i) {
        const float t = -Mathf::PI / 2 + Mathf::PI * i / 8;
        handle.push_back({0.28f + 0.09f * std::cos(t), -0.08f + 0.08f * std::sin(t), 0});
    }
    m.Append(Tube(handle, 0.025f, c, 5));
    // Steam curling up off the hot tea.
    for (int s = -1; s <= 1; s += 2) {
        std::vector<Vector3> wisp;
        for (int i = 0; i <= 6; ++i) {
            const float t = static_cast<float>(i) / 6;
            // The second wisp's phase is shifted by 1.5, so the two do not sway in step; they rise
            // from just over the tea at y = 0 to 0.36.
            wisp.push_back({s * 0.07f + 0.05f * std::sin(t * 2.2f * Mathf::PI + (s > 0 ? 1.5f : 0)), 0.04f + 0.32f * t, 0});
        }
        m.Append(Tube(wisp, 0.018f, Hex("#eceff1"), 4));
    }
    return m;
}

MeshData FlowerPot(Color clay, Color plant) {
    const Color soil = Hex("#4e342e");
    MeshData m = MeshGen::Lathe({{0, -0.4f, clay},
                                 {0.18f, -0.4f, clay, true},
                                 {0.25f, -0.02f, clay, true},
                                 {0.3f, -0.01f, Darker(clay, 0.9f), true},
                                 {0.3f, 0.1f, Darker(clay, 0.9f), true},
                                 {0.26f, 0.1f, soil, true},
                                 {0, 0.08f, soil}},
                                16);
    // A sprout: a stem with leaves and a bud.
    m.Append(MeshGen::Sweep({{{0, 0.08f, 0}, 0.025f, plant}, {{0.02f, 0.25f, 0}, 0.022f, plant}, {{-0.01f, 0.38f, 0}, 0.02f, plant}}, 6));
    for (int s = -1; s <= 1; s += 2) {
        m.Append(MeshGen::Sphere(0.5f, plant, 8, 4), {s * 0.12f, 0.24f, 0}, Quaternion::AngleAxis(s * 25.0f, {0, 0, 1}),
                 {0.24f, 0.05f, 0.13f});
    }
    m.Append(MeshGen::Sphere(0.5f, Lighter(plant, 0.2f), 8, 4), {0.08f, 0.38f, 0.0f}, Quaternion::AngleAxis(-40, {0, 0, 1}),
             {0.18f, 0.04f, 0.1f});
    // A long leaf arching out over the rim on the right.
    m.Append(MeshGen::Sweep({{{0.02f, 0.16f, 0}, 0.015f, plant}, {{0.25f, 0.24f, 0}, 0.05f, plant}, {{0.42f, 0.16f, 0}, 0.035f, plant},
                             {{0.5f, 0.02f, 0}, 0.005f, plant}},
                            6),
             {}, {}, {1, 1, 0.5f});
    m.Append(MeshGen::Sphere(0.06f, Hex("#f06292"), 8, 4), {-0.01f, 0.42f, 0});
    return m;
}

MeshData HandBell(Color c, Color handle) {
    MeshData m = MeshGen::Lathe({{0, -0.28f, c},
                                 {0.4f, -0.38f, c, true},
                                 {0.43f, -0.34f, c},
                                 {0.35f, -0.24f, c},
                                 {0.26f, 0.0f, c},
                                 {0.21f, 0.14f, c},
                                 {0.13f, 0.2f, c},
                                 {0, 0.22f, c}},
                                18);
    // A raised hoop: its centre line at 0.3 is close to the bell's radius at that height, about
    // 0.305, so roughly half the tube shows.
    m.Append(MeshGen::Torus(0.3f, 0.025f, Darker(c, 0.85f), 16, 4), {0, -0.12f, 0});
    // The handle's foot is inside the bell's crown.
    m.Append(MeshGen::Without(MeshGen::Lathe({{0, 0.2f, handle}, {0.06f, 0.2f, handle, true}, {0.05f, 0.34f, handle}, {0.08f, 0.4f, handle},
                                              {0.07f, 0.45f, handle}, {0, 0.46f, handle}},
                                             10),
                              -Vector3::up()));
    m.Append(MeshGen::Sphere(0.07f, Darker(c, 0.7f), 8, 4), {0, -0.38f, 0});
    return m;
}

// How one look is made. The builder gets the item's colour first and the second colour after it;
// builders that take one colour are wrapped in a lambda that drops the other.
struct Entry {
    std::function<MeshData(Color, Color)> build;
    Color second;    // when the item has no second colour of its own
    int shapeAxis;   // where the collision shape's own y axis points
};

// Made on the first call and kept, so the reference handed out stays good. The keys are the names
// an item's "mesh" may use, so renaming one cuts off the items that name it. std::less<> lets a
// string_view be looked up without making a string, and the map keeps the names sorted.
const std::map<std::string, Entry, std::less<>>& Table() {
    static const std::map<std::string, Entry, std::less<>> t = {
        {"apple", {Apple, LEAF, 1}},
        {"bowling ball", {BowlingBall, Hex("#90a4ae"), 1}},
        {"marble", {Marble, Hex("#bbdefb"), 1}},
        {"tennis ball", {TennisBall, Hex("#fafafa"), 1}},
        {"die", {Die, INK, 1}},
        {"gift", {Gift, Hex("#fdd835"), 1}},
        {"crate", {Crate, Hex("#5d3a1a"), 1}},
        {"sponge", {Sponge, LEAF, 1}},
        {"phone", {Phone, Hex("#4fc3f7"), 1}},
        {"cushion", {Cushion, Hex("#f8bbd0"), 1}},
        {"soda can", {SodaCan, Hex("#cfd8dc"), 1}},
        {"drum", {Drum, Hex("#fafafa"), 1}},
        {"candle", {Candle, Hex("#ffa000"), 1}},
        {"carrot", {Carrot, LEAF, 1}},
        {"party hat", {PartyHat, Hex("#fdd835"), 1}},
        {"fir tree", {FirTree, Hex("#6d4c41"), 1}},
        {"lifebuoy", {Lifebuoy, Hex("#fafafa"), 2}},
        {"bangle", {Bangle, GOLD, 2}},
        {"pill", {Pill, Hex("#fafafa"), 1}},
        {"jelly bean", {JellyBean, Hex("#f8bbd0"), 1}},
        {"pickle", {Pickle, Hex("#aed581"), 1}},
        {"gold star", {GoldStar, Hex("#f9a825"), 1}},
        {"starfish", {Starfish, Hex("#f3e5f5"), 1}},
        {"heart", {[](Color c, Color) { return PuffyHeart(c); }, Hex("#ffcdd2"), 1}},
        {"jade heart", {JadeHeart, GOLD, 1}},
        {"ruby", {[](Color c, Color) { return Ruby(c); }, Color::white(), 1}},
        {"sapphire", {[](Color c, Color) { return Sapphire(c); }, Color::white(), 2}},
        {"emerald", {[](Color c, Color) { return Emerald(c); }, Color::white(), 2}},
        {"topaz", {[](Color c, Color) { return Topaz(c); }, Color::white(), 2}},
        {"cheese", {Cheese, Hex("#f57f17"), 1}},
        {"tent", {Tent, Hex("#fafafa"), 1}},
        {"ring", {RingTrinket, GOLD, 1}},
        {"banana", {BananaTrinket, Hex("#6d4c41"), 1}},
        {"boomerang", {Boomerang, Hex("#fafafa"), 1}},
        {"first aid", {FirstAid, Hex("#e53935"), 1}},
        {"egg", {EggInCup, Hex("#4fc3f7"), 1}},
        {"easter egg", {EasterEgg, Hex("#fdd835"), 1}},
        {"avocado", {Avocado, Hex("#6d4c41"), 1}},
        {"donut", {Donut, Hex("#a1662f"), 2}},
        {"bagel", {Bagel, Hex("#fff3d6"), 2}},
        {"toadstool", {Toadstool, Hex("#fafafa"), 1}},
        {"bluecap", {Bluecap, Hex("#fafafa"), 1}},
        {"milk", {Milk, Hex("#1e88e5"), 1}},
        {"potion", {Potion, Hex("#8e24aa"), 1}},
        {"ketchup", {Ketchup, Hex("#fafafa"), 1}},
        {"mug", {Mug, Hex("#5d4037"), 1}},
        {"teacup", {Teacup, GOLD, 1}},
        {"flower pot", {FlowerPot, LEAF, 1}},
        {"bell", {HandBell, Hex("#6d4c41"), 1}},
        {"golden egg", {GoldenEgg, Hex("#fff59d"), 1}},
        {"clover", {Clover, Hex("#a5d6a7"), 1}},
    };
    return t;
}

}  // namespace

bool ItemMeshes::HasTrinket(std::string_view name) { return Table().count(name) > 0; }

std::vector<std::string> ItemMeshes::TrinketNames() {
    std::vector<std::string> names;
    for (const auto& [name, e] : Table()) names.push_back(name);
    return names;
}

// Builds the mesh anew on each call; the table holds the recipe. An unknown name comes back with
// shapeAxis 1, and its empty mesh tells ForItem to fall back on the shape.
ItemMeshes::Trinket ItemMeshes::MakeTrinket(std::string_view name, Color main, std::optional<Color> second) {
    auto it = Table().find(name);
    if (it == Table().end()) return {};
    return {it->second.build(main, second.value_or(it->second.second)), it->second.shapeAxis};
}

namespace {

// Shapes whose collider is a primitive spanning the mesh's bounds: a look made for one fills the
// same box, so the pile's items touch where they are seen to.
bool Fills(const std::string& shape) {
    // Exact shape names. The cone is not among them because ForItem fits it along its axis alone;
    // other shapes that are not listed only let the look grow.
    for (const char* s : {"sphere", "box", "roundedbox", "cylinder", "torus", "donut", "capsule", "egg"})
        if (shape == s) return true;
    return false;
}

// Stretches the look along each axis onto the shape's span (only along the axis for a cone, whose
// sides slope away from its box). With `grow` alone, a look short of the span is stretched to it
// and one beyond it is kept: a hull shape's collider then never reaches past what is seen.
struct Fit {
    // A point goes to p * scale + move, scaled before it is moved; the defaults change nothing.
    Vector3 move{}, scale = Vector3::one();
};
Fit FitTo(const MeshData& look, const MeshData& shape, bool everyAxis, int axis, bool grow = false) {
    Vector3 lo, hi, slo, shi;
    look.BoundsOf(lo, hi);
    shape.BoundsOf(slo, shi);
    Fit fit;
    for (int a = 0; a < 3; ++a) {
        if (!everyAxis && a != axis) continue;
        const float span = (&hi.x)[a] - (&lo.x)[a];
        // A look that is flat along this axis has no span to divide by and keeps its size there.
        if (span <= 1e-5f) continue;
        const float to0 = grow ? std::min((&lo.x)[a], (&slo.x)[a]) : (&slo.x)[a];
        const float to1 = grow ? std::max((&hi.x)[a], (&shi.x)[a]) : (&shi.x)[a];
        // Maps the look's two ends onto the target's: a look from 0 to 0.8 onto -0.5 to 0.5 gives
        // k = 1.25 and a move of -0.5. Growing alone, a look from -0.6 to 0.4 against that shape
        // is taken to -0.6 to 0.5, so k = 1.1 and the move is 0.06.
        const float k = (to1 - to0) / span;
        (&fit.scale.x)[a] = k;
        (&fit.move.x)[a] = to0 - (&lo.x)[a] * k;
    }
    return fit;
}

}  // namespace

// Builds the collision shape first, then the trinket, stretches the trinket onto the shape and
// last fits a coarser copy onto the trinket. An item without a trinket, or with an unknown name
// for one, shows its shape, and the near look stays empty.
ItemMeshes::ItemLook ItemMeshes::ForItem(const ItemTemplateData& d) {
    // The shape is made by name below, so the names have to be registered first; repeated calls
    // cost next to nothing.
    Register();
    // The first byte of the name, or 0 for other shapes. Going through unsigned char keeps a byte
    // above 127 from turning negative and then into a huge code point.
    const char32_t letter = d.shape == "letter" && !d.name.empty() ? char32_t(static_cast<unsigned char>(d.name[0])) : 0;
    const Color main = Color::FromHex(d.colour);
    ItemLook look;
    look.shape = engine::MeshLibrary::Make(d.shape, main, letter);
    if (!d.mesh.empty()) {
        std::optional<Color> second;
        if (!d.colour2.empty()) second = Color::FromHex(d.colour2);
        Trinket t = MakeTrinket(d.mesh, main, second);
        if (!t.mesh.Empty()) {
            look.shapeAxis = std::clamp(t.shapeAxis, 0, 2);
            // The shape is built along y; turn it to stand along the look's axis.
            if (look.shapeAxis == 2) look.shape.Transform({}, Quaternion::AngleAxis(90, Vector3::right()));
            if (look.shapeAxis == 0) look.shape.Transform({}, Quaternion::AngleAxis(-90, Vector3::forward()));
            // Three cases: a shape that fills its box is matched on all three axes, a cone along
            // its axis alone, and for other shapes the look may only grow. The shape has to be
            // turned by now, since the boxes are compared axis by axis.
            const Fit fit = Fills(d.shape) || d.shape == "cone" ? FitTo(t.mesh, look.shape, Fills(d.shape), look.shapeAxis)
                                                                : FitTo(t.mesh, look.shape, true, look.shapeAxis, true);
            t.mesh.Transform(fit.move, {}, fit.scale);
            look.mesh = std::move(t.mesh);
            // The same look in fewer segments, kept where it saves enough to be worth a second mesh.
            // Rings of another count reach a little further or less far; it fills the full look's
            // box, so it is never seen reaching past where the collider is.
            MeshData near;
            {
                // Lowers the detail for what is built inside these braces; leaving them ends the
                // object's life, so later meshes must stay outside the block.
                const MeshGen::Detail fewer(NEAR_DETAIL);
                near = MakeTrinket(d.mesh, main, second).mesh;
            }
            if (!near.Empty()) {
                // Fitted to the finished look and not to the shape, so both looks are seen at the
                // same size.
                const Fit onto = FitTo(near, look.mesh, true, look.shapeAxis);
                near.Transform(onto.move, {}, onto.scale);
            }
            near.hull.clear();  // never a collider
            near.Weld();
            // Kept when it saves more than an eighth: for a look of 800 triangles the copy must
            // have fewer than 700. Whole-number products avoid a division.
            if (near.TriangleCount() * 8 < look.mesh.TriangleCount() * 7) look.near = std::move(near);
        }
    }
    // Copied and not moved, as the caller still needs the shape for the collider.
    if (look.mesh.Empty()) look.mesh = look.shape;
    look.mesh.Weld();
    return look;
}

}  // namespace VornBase
