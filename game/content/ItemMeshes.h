#pragma once
// The items' meshes, registered by shape name into the engine's mesh library ("sphere", "star",
// "letter", ...): every shape centred on the origin, about one unit across, y up, with a coarse
// convex hull for its collider.
#include "engine/assets/Font.h"
#include "engine/assets/MeshData.h"

namespace VornBase {

class ItemMeshes {
public:
    // Puts every item shape into engine::MeshLibrary; later calls do nothing.
    static void Register();

    static engine::MeshData Star(engine::Color c, int points = 5);
    static engine::MeshData Heart(engine::Color c);
    static engine::MeshData Gem(engine::Color c, int facets = 8);
    static engine::MeshData Pyramid(engine::Color c);
    static engine::MeshData Ring(engine::Color band, engine::Color stone);
    static engine::MeshData Banana(engine::Color c);
    static engine::MeshData Crescent(engine::Color c);
    static engine::MeshData Cross(engine::Color c);
    static engine::MeshData Egg(engine::Color c);
    static engine::MeshData Donut(engine::Color icing);
    static engine::MeshData Mushroom(engine::Color cap);
    static engine::MeshData Bottle(engine::Color c);
    static engine::MeshData Cup(engine::Color c);
    static engine::MeshData Bell(engine::Color c);
    // A tile with its letter in relief on both large faces, each reading upright (y up) from its
    // own side; the +z face is the one the tile bar's turn shows to the camera above the table.
    // The glyph's colour is darkened (or lightened) as far as it takes to stand out on the tile.
    // Without a font the tile comes without the letter.
    static engine::MeshData LetterTile(char32_t letter, engine::Color tile, engine::Color glyph,
                                       const engine::Font* font = engine::Font::Default());
    static engine::MeshData Hammer(engine::Color head, engine::Color handle);
};

}  // namespace VornBase
