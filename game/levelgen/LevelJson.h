#pragma once
// Levels in the JSON form of content/levels.json, for the designers' generator tool: written in
// the same layout as the authored list so good ones can be pasted into it, and read back from a
// hand-made file. Reading checks the form only; the content rules are the checker's, applied to
// what the tool is about to write.
#include <string>
#include <vector>

#include "game/content/ContentResult.h"
#include "game/content/LevelData.h"

namespace VornBase {

class LevelJson {
public:
    // A hand-made file holds one level object or a list of them; `single` says which.
    struct ReadResult {
        ContentResult<std::vector<LevelData>> levels;
        bool single = false;
    };

    // levelItemQty 0 (quantity to be drawn) and unknown item names are accepted here.
    static ReadResult Read(const std::string& text, const std::string& source);

    // A list in the authored file's layout, ending with a newline.
    static std::string Write(const std::vector<LevelData>& levels);
    // One level object, as it would stand in the list.
    static std::string WriteOne(const LevelData& level);
};

}  // namespace VornBase
