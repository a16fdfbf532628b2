#pragma once
// One item template as content/items.json describes it: what the mesh generator builds and how
// big the item stands in the tile bar.
#include <string>

namespace VornBase {

struct ItemTemplateData {
    int id = 0;
    std::string name;
    std::string tag;      // "Items", "Letters", "Hammer" or "Special"
    std::string shape;    // one of the mesh generator's shapes
    std::string colour;   // "#rrggbb"
    std::string colour2;  // second part's colour, empty for one-coloured items
    std::string mesh;     // the item's own look (ItemMeshes' trinkets); empty: the shape's mesh
    float smallSize = 0.5f;
};

}  // namespace VornBase
