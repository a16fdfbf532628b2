#pragma once
// Reading and checking the game's content files: the item templates (items.json) and the
// authored levels (levels.json). Every problem comes back as a message naming the file and the
// entry, so a designer can find it; a file with any problem yields no data.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/content/ContentResult.h"
#include "game/content/ItemTemplateData.h"
#include "game/content/LevelData.h"

namespace VornBase {

using ItemList = std::vector<ItemTemplateData>;
using LevelList = std::vector<LevelData>;

// Shapes the procedural mesh generator builds; the names items.json may use.
const std::vector<std::string>& ItemShapes();

// "#rrggbb" to red, green, blue in 0..1; false (and rgb untouched) for anything else.
bool ParseHexColour(const std::string& text, std::array<float, 3>& rgb);

// The whole file as text; false, with a message naming the path, when it cannot be read.
bool ReadContentFile(const std::string& path, std::string& text, std::vector<std::string>& errors);
// False, with a message saying where as an editor shows it, for text that is not JSON.
bool ParseContentJson(const std::string& text, const std::string& source, nlohmann::json& out,
                      std::vector<std::string>& errors);

// `source` is the name used in messages, usually the path.
ContentResult<ItemList> ParseItems(const std::string& text, const std::string& source);
ContentResult<ItemList> LoadItems(const std::string& path);

ContentResult<LevelList> ParseLevels(const std::string& text, const std::string& source,
                                     const ItemList& items);
ContentResult<LevelList> LoadLevels(const std::string& path, const ItemList& items);

// How strictly ReadLevelFields takes a level object.
struct LevelFieldRules {
    bool allListsRequired = true;  // levelLetters and specialItems must be there too
    bool suggestNames = true;      // an unknown field is offered the nearest known name
};

// The fields of one level object (a JSON object) in the form of levels.json, without the content
// rules; messages start with `label`. False when a field is missing, unknown or of the wrong kind.
bool ReadLevelFields(const nlohmann::json& entry, const std::string& label, LevelData& level,
                     std::vector<std::string>& errors, const LevelFieldRules& rules = {});

// The rules one level must keep, for levels made at run time as well as loaded ones. Messages
// start with the level's label ("level 7 (index 6): ...").
std::vector<std::string> CheckLevel(const LevelData& level, std::size_t index, const ItemList& items);

}  // namespace VornBase
