#pragma once
// A level as the level scene plays it: time limits, type, and the item lists with their templates.
#include <cstdint>
#include <string>
#include <vector>

#include "game/levelplay/LevelGroupTarget.h"
#include "game/levelplay/LevelType.h"

namespace engine {
class GameObject;
}

namespace VornBase {

struct Level {
    using LevelType = VornBase::LevelType;

    std::string levelNum;
    int32_t secondsLevel = 0;
    int32_t secondsFor3Stars = 0;
    int32_t seconsFor2Stars = 0;
    LevelType levelType = LevelType::normal;
    std::vector<LevelGroupTarget> levelItemGroups;
    std::vector<LevelGroupTarget> levelObjectives;
    // One letter template per letter, in reading order; a null entry is skipped. Empty outside
    // letters levels (generated levels have none).
    std::vector<engine::GameObject*> levelLetters;
    std::vector<LevelGroupTarget> specialItems;
};

}  // namespace VornBase
