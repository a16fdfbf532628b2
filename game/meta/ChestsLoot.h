#pragma once
// One row of a loot table: up to three rewards, and how many of them the chest shows and grants.
#include "game/meta/lootType.h"

namespace VornBase {

struct ChestsLoot {
    int id = 0;  // line of the row in its file; the first line after the header is 1
    int loot1_qty = 0;
    lootType loot1_type = lootType::none;
    int loot2_qty = 0;
    lootType loot2_type = lootType::none;
    int loot3_qty = 0;
    lootType loot3_type = lootType::none;
    int items_qty = 0;
};

}  // namespace VornBase
