#pragma once
// One authored level of content/levels.json, field for field. Items are referenced by name; the
// level scene resolves them to templates.
#include <string>
#include <vector>

#include "game/content/LevelGroupData.h"

namespace VornBase {

struct LevelData {
    static constexpr int NORMAL = 0;
    static constexpr int LETTERS = 1;
    static constexpr int COMBO = 2;

    std::string levelNum;
    int secondsLevel = 0;
    int secondsFor3Stars = 0;
    int seconsFor2Stars = 0;
    int levelType = NORMAL;
    std::vector<LevelGroupData> levelItemGroups;
    std::vector<LevelGroupData> levelObjectives;
    std::vector<std::string> levelLetters;
    std::vector<LevelGroupData> specialItems;
};

}  // namespace VornBase
