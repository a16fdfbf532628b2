/*
 * Models the UI's pictures as small coloured meshes and gives engine::IconSet a builder under each
 * name. Some builders borrow a shape from ItemMeshes or use a single rounded box; the others
 * append several primitives to one MeshData. What gets registered is the function, not a finished
 * mesh, and the tilted icons add a rotation beside it.
 */
#include "game/content/GameIcons.h"

#include "engine/assets/IconSet.h"
#include "engine/assets/MeshGen.h"
#include "game/content/ItemMeshes.h"

namespace VornBase {

using engine::Color;
using engine::MeshData;
using engine::MeshGen;
using engine::Quaternion;
using engine::Vector3;

namespace {

// A horseshoe magnet: red legs and bend, silver tips, facing the picture camera (-z).
MeshData MagnetIcon() {
    const Color red{0.9f, 0.18f, 0.2f}, tip{0.85f, 0.87f, 0.9f};
    // The parts overlap so no gap shows: the bend spans y -0.4 to -0.2, the legs start at -0.23,
    // and the tips start at 0.26, just under the legs' top at 0.27. Legs at x 0.21 with half width
    // 0.1 end flush with the bend at 0.31.
    MeshData m = MeshGen::RoundedBox({0.62f, 0.2f, 0.2f}, 0.06f, red, 2);
    m.Transform({0, -0.3f, 0});
    for (float x : {-0.21f, 0.21f}) {
        m.Append(MeshGen::RoundedBox({0.2f, 0.5f, 0.2f}, 0.06f, red, 2), {x, 0.02f, 0});
        m.Append(MeshGen::RoundedBox({0.2f, 0.16f, 0.2f}, 0.05f, tip, 2), {x, 0.34f, 0});
    }
    return m;
}

// A gold coin with a raised rim and a star, facing the picture camera (-z).
MeshData CoinIcon() {
    // The quarter turn about x brings the flat sides round to face along z.
    const Quaternion face = Quaternion::AngleAxis(-90, Vector3::right());
    MeshData m;
    m.Append(MeshGen::Cylinder(0.42f, 0.1f, Color{1.0f, 0.8f, 0.22f}, 36), {}, face);
    m.Append(MeshGen::Torus(0.42f, 0.06f, Color{0.9f, 0.62f, 0.1f}, 36, 10), {}, face);
    // The coin's front lies at z -0.05, so a star centred at -0.06 stands out of it. The scale
    // halves the star and flattens it further in depth.
    m.Append(ItemMeshes::Star(Color{1.0f, 0.88f, 0.4f}), {0, 0, -0.06f}, {}, {0.5f, 0.5f, 0.3f});
    return m;
}

// A clock face with a rim and two hands, facing the picture camera (-z).
MeshData ClockIcon() {
    const Quaternion face = Quaternion::AngleAxis(-90, Vector3::right());
    MeshData m;
    m.Append(MeshGen::Cylinder(0.42f, 0.1f, Color{0.96f, 0.97f, 1.0f}, 36), {}, face);
    m.Append(MeshGen::Torus(0.43f, 0.06f, Color{0.3f, 0.6f, 0.95f}, 36, 10), {}, face);
    const Color hand{0.15f, 0.17f, 0.25f};
    // Both hands run 0.02 past the centre, where the small sphere covers the joint. Their depth
    // spans z -0.08 to -0.04, which sinks them 0.01 into the face at -0.05.
    m.Append(MeshGen::Box({0.05f, 0.3f, 0.04f}, hand), {0, 0.13f, -0.06f});
    m.Append(MeshGen::Box({0.22f, 0.05f, 0.04f}, hand), {0.09f, 0, -0.06f});
    m.Append(MeshGen::Sphere(0.04f, hand, 10, 6), {0, 0, -0.06f});
    return m;
}

// Pause: two white bars side by side, facing the picture camera (-z).
MeshData PauseIcon() {
    MeshData m;
    for (float x : {-0.17f, 0.17f}) m.Append(MeshGen::RoundedBox({0.2f, 0.7f, 0.14f}, 0.07f, Color{1, 1, 1}, 2), {x, 0, 0});
    return m;
}

// Close: a white cross of two rounded bars, facing the picture camera (-z).
MeshData CloseIcon() {
    MeshData m;
    for (float a : {45.0f, -45.0f})
        m.Append(MeshGen::RoundedBox({0.18f, 0.8f, 0.14f}, 0.07f, Color{1, 1, 1}, 2), {}, Quaternion::AngleAxis(a, Vector3::forward()));
    return m;
}

}  // namespace

void GameIcons::Register() {
    // The static's initialiser runs on the first call only, even with several threads calling.
    static const bool done = [] {
        using engine::IconSet;
        IconSet::Register("star", [] { return ItemMeshes::Star(Color{1.0f, 0.8f, 0.15f}); });
        IconSet::Register("heart", [] { return ItemMeshes::Heart(Color{0.95f, 0.2f, 0.3f}); });
        IconSet::Register("life", [] { return ItemMeshes::Heart(Color{0.95f, 0.2f, 0.3f}); });
        IconSet::Register("coin", CoinIcon, Quaternion::Euler(-10, 15, 0));
        IconSet::Register("hammer", [] { return ItemMeshes::Hammer(Color{0.7f, 0.72f, 0.78f}, Color{0.6f, 0.4f, 0.22f}); },
                          Quaternion::Euler(0, 0, 30));
        IconSet::Register("gem", [] { return ItemMeshes::Gem(Color{0.3f, 0.75f, 1.0f}); }, Quaternion::Euler(-25, 20, 0));
        IconSet::Register("chest", [] { return MeshGen::RoundedBox({0.9f, 0.6f, 0.6f}, 0.08f, Color{0.75f, 0.48f, 0.22f}); },
                          Quaternion::Euler(-20, 30, 0));
        IconSet::Register("gift", [] { return MeshGen::RoundedBox({0.8f, 0.8f, 0.8f}, 0.06f, Color{0.9f, 0.3f, 0.45f}); },
                          Quaternion::Euler(-20, 30, 0));
        IconSet::Register("bell", [] { return ItemMeshes::Bell(Color{1.0f, 0.8f, 0.2f}); }, Quaternion::Euler(-15, 0, 0));
        IconSet::Register("magnet", MagnetIcon, Quaternion::Euler(0, 0, -20));
        IconSet::Register("clock", ClockIcon, Quaternion::Euler(-10, 10, 0));
        IconSet::Register("pause", PauseIcon);
        IconSet::Register("close", CloseIcon);
        return true;
    }();
    (void)done;
}

}  // namespace VornBase
