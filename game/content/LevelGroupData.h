#pragma once
// One entry of a level's item lists, with the item named as in content/items.json.
#include <string>

namespace VornBase {

struct LevelGroupData {
    std::string levelItem;
    int levelItemQty = 0;  // triples in groups and objectives, single copies in specialItems
    bool change = false;   // re-rolled by the level generator's manual mode
};

}  // namespace VornBase
