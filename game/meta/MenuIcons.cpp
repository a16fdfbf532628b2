/*
 * Builds small 3D pictures from primitive meshes and registers a builder for each under a string
 * name. The builder functions put boxes, spheres, rings and a cone together around the origin and
 * return one mesh; Register pairs them with a name and, for some, a turn that shows them at an
 * angle. Chests and gifts have one builder per shape and get colour and variant through the
 * registered lambda. Negative z is the front: the chest's lock and the globe's land sit there.
 */
#include "game/meta/MenuIcons.h"

#include <string>

#include "engine/assets/IconSet.h"
#include "engine/assets/MeshGen.h"

namespace VornBase {

using engine::Color;
using engine::MeshData;
using engine::MeshGen;
using engine::Quaternion;
using engine::Vector3;

namespace {

// A treasure chest of a colour, its lid shut or thrown open, with gold bands and a lock.
MeshData ChestIcon(Color wood, bool open) {
    const Color gold{1.0f, 0.78f, 0.2f}, dark{wood.r * 0.6f, wood.g * 0.6f, wood.b * 0.6f};
    MeshData m = MeshGen::RoundedBox({0.9f, 0.5f, 0.55f}, 0.06f, wood, 2);
    m.Transform({0, -0.18f, 0});
    // The lowered body reaches up to y 0.07 (-0.18 plus half of 0.5), and this rim spans 0.03 to
    // 0.09, so it wraps the body's top edge.
    m.Append(MeshGen::Box({0.92f, 0.06f, 0.57f}, gold), {0, 0.06f, 0});
    // The bands are a little taller and deeper than the body (0.52 against 0.5, 0.58 against
    // 0.55), so their faces stand clear of the wood instead of coinciding with it.
    for (float x : {-0.3f, 0.3f}) m.Append(MeshGen::Box({0.08f, 0.52f, 0.58f}, gold), {x, -0.18f, 0});
    MeshData lid = MeshGen::RoundedBox({0.9f, 0.22f, 0.55f}, 0.08f, wood, 3);
    for (float x : {-0.3f, 0.3f}) lid.Append(MeshGen::Box({0.08f, 0.24f, 0.57f}, gold), {x, 0, 0});
    if (open) {
        // Hinged at the back edge, swung up and back; gold shows inside.
        lid.Transform({0, 0.11f, 0.27f});
        m.Append(MeshGen::Box({0.8f, 0.04f, 0.45f}, gold), {0, 0.05f, 0});
        // Five balls from x -0.28 to 0.28, every second one raised by 0.03 so that the heap looks
        // uneven.
        for (int i = 0; i < 5; ++i)
            m.Append(MeshGen::Sphere(0.09f, gold, 10, 6), {-0.28f + 0.14f * float(i), 0.1f + 0.03f * float(i % 2), -0.05f});
        // The shift above put a lower long edge of the lid on its origin, so this rotation swings
        // the lid about that edge; without the shift it would turn about its middle.
        m.Append(lid, {0, 0.08f, 0.27f}, Quaternion::AngleAxis(-105, Vector3::right()));
        m.Append(MeshGen::Box({0.86f, 0.02f, 0.5f}, dark), {0, 0.07f, 0});
    } else {
        // The lid is 0.22 high, so centred at 0.2 it starts at 0.09, exactly the top of the rim.
        m.Append(lid, {0, 0.2f, 0});
        m.Append(MeshGen::RoundedBox({0.16f, 0.2f, 0.08f}, 0.03f, gold, 2), {0, 0.06f, -0.29f});
    }
    return m;
}

// A gift box with a ribbon and a bow: whole, or its lid or its box alone.
MeshData GiftIcon(Color paper, int part) {
    const Color ribbon{1.0f, 0.86f, 0.3f};
    MeshData m;
    // Part 0 is the whole gift, 1 the lid alone and 2 the box alone, so each block is skipped only
    // for the other piece's number.
    if (part != 1) {
        m.Append(MeshGen::RoundedBox({0.72f, 0.56f, 0.72f}, 0.03f, paper, 2), {0, -0.2f, 0});
        m.Append(MeshGen::Box({0.14f, 0.57f, 0.73f}, ribbon), {0, -0.2f, 0});
        m.Append(MeshGen::Box({0.73f, 0.57f, 0.14f}, ribbon), {0, -0.2f, 0});
    }
    if (part != 2) {
        // Alone, the lid is centred on the origin. On the whole gift it spans 0.05 to 0.23 and so
        // overlaps the box, whose top is at 0.08, leaving no gap.
        const float y = part == 1 ? 0 : 0.14f;
        m.Append(MeshGen::RoundedBox({0.82f, 0.18f, 0.82f}, 0.04f, paper, 2), {0, y, 0});
        m.Append(MeshGen::Box({0.15f, 0.19f, 0.83f}, ribbon), {0, y, 0});
        m.Append(MeshGen::Box({0.83f, 0.19f, 0.15f}, ribbon), {0, y, 0});
        // Two loops mirrored by side. The right-hand quaternion acts first and turns the ring by
        // 90 degrees about x; only then does the tilt of 35 degrees lean it one way or the other.
        for (float side : {-1.0f, 1.0f})
            m.Append(MeshGen::Torus(0.13f, 0.045f, ribbon, 20, 8), {side * 0.12f, y + 0.19f, 0},
                     Quaternion::AngleAxis(side * 35, Vector3::forward()) * Quaternion::AngleAxis(90, Vector3::right()));
    }
    return m;
}

MeshData EraserIcon() {
    MeshData m = MeshGen::RoundedBox({0.62f, 0.3f, 0.3f}, 0.08f, Color{0.98f, 0.55f, 0.65f}, 3);
    // The blue sleeve is 0.01 thicker than the pink body, so it covers it, and spans x 0.07 to
    // 0.37, past the body's end at 0.31.
    m.Append(MeshGen::RoundedBox({0.3f, 0.31f, 0.31f}, 0.08f, Color{0.35f, 0.55f, 0.95f}, 3), {0.22f, 0, 0});
    return m;
}

// Three curls of air.
MeshData WindIcon() {
    const Color air{0.55f, 0.8f, 1.0f};
    const Quaternion face = Quaternion::AngleAxis(90, Vector3::right());
    MeshData m;
    // The ring's centre line reaches down to 0.22 - 0.16 = 0.06, almost the height of the bar at
    // 0.07, so the two read as one stroke. The smaller ring meets the middle bar in the same way:
    // -0.22 + 0.12 = -0.1.
    m.Append(MeshGen::Torus(0.16f, 0.05f, air, 24, 8), {0.18f, 0.22f, 0}, face);
    m.Append(MeshGen::Box({0.5f, 0.09f, 0.09f}, air), {-0.1f, 0.07f, 0});
    m.Append(MeshGen::Box({0.7f, 0.09f, 0.09f}, air), {0, -0.1f, 0});
    m.Append(MeshGen::Torus(0.12f, 0.05f, air, 24, 8), {0.3f, -0.22f, 0}, face);
    m.Append(MeshGen::Box({0.45f, 0.09f, 0.09f}, air), {-0.05f, -0.3f, 0});
    return m;
}

MeshData GearIcon() {
    const Color steel{0.82f, 0.85f, 0.92f};
    const Quaternion face = Quaternion::AngleAxis(-90, Vector3::right());
    MeshData m;
    m.Append(MeshGen::Torus(0.27f, 0.12f, steel, 32, 10), {}, face);
    MeshData teeth;
    // Each tooth is first moved out to 0.42 and then turned about the gear's centre, so tooth 2
    // lands at 90 degrees. Its inner end at 0.33 lies inside the ring, whose outer edge is 0.27 +
    // 0.12 = 0.39.
    for (int i = 0; i < 8; ++i) {
        MeshData tooth = MeshGen::RoundedBox({0.16f, 0.18f, 0.2f}, 0.03f, steel, 2);
        tooth.Transform({0, 0.42f, 0});
        teeth.Append(tooth, {}, Quaternion::AngleAxis(45.0f * float(i), Vector3::forward()));
    }
    m.Append(teeth);
    return m;
}

MeshData MusicIcon() {
    const Color ink{0.98f, 0.98f, 1.0f};
    MeshData m;
    for (float x : {-0.22f, 0.22f}) {
        m.Append(MeshGen::Sphere(0.12f, ink, 16, 10), {x - 0.06f, -0.28f, 0}, {}, {1.25f, 0.9f, 0.6f});
        m.Append(MeshGen::Box({0.06f, 0.6f, 0.06f}, ink), {x + 0.07f, 0.02f, 0});
    }
    // The stems stand at x -0.15 and 0.29, each 0.06 wide; a beam 0.5 wide centred at 0.07 covers
    // -0.18 to 0.32 and ends flush with their outer sides.
    m.Append(MeshGen::Box({0.5f, 0.1f, 0.06f}, ink), {0.07f, 0.3f, 0});
    return m;
}

MeshData SoundIcon() {
    const Color ink{0.98f, 0.98f, 1.0f};
    MeshData m = MeshGen::Box({0.2f, 0.26f, 0.12f}, ink);
    m.Transform({-0.2f, 0, 0});
    m.Append(MeshGen::Cone(0.3f, 0.3f, ink, 20), {-0.02f, 0, 0}, Quaternion::AngleAxis(90, Vector3::forward()));
    // The sound waves are two rings about one centre, narrowed to 0.6 along one axis into ovals.
    for (float r : {0.2f, 0.34f})
        m.Append(MeshGen::Torus(r, 0.03f, ink, 24, 6), {0.08f, 0, 0}, Quaternion::AngleAxis(90, Vector3::right()), {0.6f, 1, 1});
    return m;
}

MeshData GlobeIcon() {
    MeshData m = MeshGen::Sphere(0.4f, Color{0.3f, 0.6f, 0.98f}, 24, 14);
    const Color land{0.35f, 0.8f, 0.4f};
    // The land is made of flattened spheres sunk into the globe. At this x and y the globe's
    // surface lies at about z -0.355 and the patch reaches -0.38, so only a low bulge shows.
    m.Append(MeshGen::Sphere(0.16f, land, 12, 8), {-0.12f, 0.14f, -0.3f}, {}, {1.3f, 0.9f, 0.5f});
    m.Append(MeshGen::Sphere(0.14f, land, 12, 8), {0.16f, -0.12f, -0.31f}, {}, {0.9f, 1.4f, 0.5f});
    m.Append(MeshGen::Torus(0.42f, 0.02f, Color{1, 1, 1}, 32, 6), {}, Quaternion::AngleAxis(90, Vector3::up()));
    return m;
}

}  // namespace

void MenuIcons::Register() {
    // A static local is initialised on the first pass only, even with several threads calling, so
    // the lambda registers everything once. The value of done carries no information.
    static const bool done = [] {
        using engine::IconSet;
        struct Tint {
            const char* name;
            Color color;
        };
        const Quaternion chestTurn = Quaternion::Euler(-18, 28, 0), giftTurn = Quaternion::Euler(-20, 30, 0);
        for (const Tint& t : {Tint{"blue", Color{0.3f, 0.52f, 0.95f}}, Tint{"pink", Color{0.95f, 0.42f, 0.66f}},
                              Tint{"brown", Color{0.62f, 0.38f, 0.18f}}}) {
            // Copied and captured by value: a builder may run after the loop's temporary list is
            // gone, and a reference to t would then dangle.
            const Color c = t.color;
            IconSet::Register(std::string("chest_closed_") + t.name, [c] { return ChestIcon(c, false); }, chestTurn);
            IconSet::Register(std::string("chest_open_") + t.name, [c] { return ChestIcon(c, true); }, chestTurn);
        }
        for (const Tint& t : {Tint{"red", Color{0.92f, 0.22f, 0.25f}}, Tint{"green", Color{0.25f, 0.75f, 0.35f}},
                              Tint{"blue", Color{0.25f, 0.5f, 0.95f}}}) {
            const Color c = t.color;
            IconSet::Register(std::string("gift_") + t.name, [c] { return GiftIcon(c, 0); }, giftTurn);
            IconSet::Register(std::string("gift_lid_") + t.name, [c] { return GiftIcon(c, 1); }, giftTurn);
            IconSet::Register(std::string("gift_box_") + t.name, [c] { return GiftIcon(c, 2); }, giftTurn);
        }
        IconSet::Register("eraser", EraserIcon, Quaternion::Euler(-20, 25, 25));
        IconSet::Register("wind", WindIcon);
        IconSet::Register("gear", GearIcon);
        IconSet::Register("music", MusicIcon);
        IconSet::Register("sound", SoundIcon);
        IconSet::Register("globe", GlobeIcon, Quaternion::Euler(-10, 0, 0));
        return true;
    }();
    (void)done;
}

}  // namespace VornBase
