#pragma once
// One entry of a level's item lists. Templates live for the whole run, so a plain pointer is safe.
#include <cstdint>

namespace engine {
class GameObject;
}

namespace VornBase {

struct LevelGroupTarget {
    engine::GameObject* levelItem = nullptr;
    // Triples in item groups and objectives, single copies in special items.
    int32_t levelItemQty = 0;
    // Read only by the level generator: the entry's item is drawn anew in a manual re-roll.
    bool change = false;
};

}  // namespace VornBase
