#pragma once
// The items' meshes, registered by shape name into the engine's mesh library ("sphere", "star",
// "letter", ...): every shape centred on the origin, about one unit across, y up, with a coarse
// convex hull for its collider.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Font.h"
#include "engine/assets/MeshData.h"
#include "game/content/ItemTemplateData.h"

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
    static engine::MeshData Banana(engine::Color c, int along = 24, int around = 12);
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

    // The items' own looks ("apple", "die", ...), named by an item's "mesh" in content/items.json.
    // Each is seen in the tile bar from +z, y up. An item without a second colour gets the
    // trinket's own. shapeAxis tells where the item's collision shape stands (0 x, 1 y, 2 z): rings
    // and cut stones face +z, so the shape built along y is turned with them.
    struct Trinket {
        engine::MeshData mesh;
        int shapeAxis = 1;
    };
    static bool HasTrinket(std::string_view name);
    static std::vector<std::string> TrinketNames();
    // An unknown name gives an empty mesh.
    static Trinket MakeTrinket(std::string_view name, engine::Color main, std::optional<engine::Color> second);

    // What the level builds for an item: its look (the trinket, or the shape's mesh for items
    // without one) and the mesh its collision shape is taken from, turned to stand along
    // shapeAxis. A look whose shape's collider fills its box is stretched onto that box.
    struct ItemLook {
        engine::MeshData mesh;
        // The look with round parts in fewer segments, for where the item is drawn small; empty
        // when it would save little.
        engine::MeshData near;
        engine::MeshData shape;
        int shapeAxis = 1;
    };
    static ItemLook ForItem(const ItemTemplateData& item);
    // The share of round parts' segments the near look keeps.
    static constexpr float NEAR_DETAIL = 0.8f;
};

}  // namespace VornBase
