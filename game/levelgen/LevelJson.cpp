/*
 * Turns level records into JSON text and back. Read accepts one object or an array and passes each
 * entry through ReadLevel to the field reader; problems from all entries gather in one error list,
 * and the levels are handed over only when the result is Ok. Write and WriteOne share LevelText,
 * which lays out keys and line breaks itself and leaves the escaping of strings to Quote.
 */
#include "game/levelgen/LevelJson.h"

#include <nlohmann/json.hpp>

#include "engine/storage/JsonText.h"
#include "game/content/ContentLoader.h"
#include "game/content/JsonFieldReader.h"

namespace VornBase {

namespace {

using nlohmann::json;

// Names come from parsed JSON, but a bad byte must not abort a write.
std::string Quote(const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); }

// A hand-made file may leave out the lists a level does not use.
bool ReadLevel(const json& entry, const std::string& context, LevelData& level, std::vector<std::string>& errors) {
    // Checked here so that a list such as [1, {}] gets an error naming the entry and its kind, and
    // the field reader is only given objects.
    if (!entry.is_object()) {
        errors.push_back(context + ": must be a level object, not " + JsonKindName(entry));
        return false;
    }
    LevelFieldRules rules;
    rules.allListsRequired = false;
    rules.suggestNames = false;
    return ReadLevelFields(entry, context, level, errors, rules);
}

std::string GroupsText(const std::vector<LevelGroupData>& groups, const std::string& indent) {
    if (groups.empty()) return "[]";
    std::string text = "[\n";
    // JSON allows no comma after the last entry, so two groups give a comma after the first and a
    // bare line break after the second.
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const auto& g = groups[k];
        text += indent + "  {\"levelItem\": " + Quote(g.levelItem) + ", \"levelItemQty\": " +
                std::to_string(g.levelItemQty) + ", \"change\": " + (g.change ? "true" : "false") + "}";
        text += k + 1 < groups.size() ? ",\n" : "\n";
    }
    return text + indent + "]";
}

// Each level of nesting adds two spaces: from Write the braces stand at 2, the fields at 4 and the
// group entries at 6; from WriteOne at 0, 2 and 4. The text ends without a line break so that the
// caller can put a comma after the brace.
std::string LevelText(const LevelData& level, const std::string& indent) {
    const std::string inner = indent + "  ";
    std::string text = indent + "{\n";
    text += inner + "\"levelNum\": " + Quote(level.levelNum) + ", \"secondsLevel\": " +
            std::to_string(level.secondsLevel) + ", \"secondsFor3Stars\": " + std::to_string(level.secondsFor3Stars) +
            ", \"seconsFor2Stars\": " + std::to_string(level.seconsFor2Stars) +
            ", \"levelType\": " + std::to_string(level.levelType) + ",\n";
    text += inner + "\"levelItemGroups\": " + GroupsText(level.levelItemGroups, inner) + ",\n";
    text += inner + "\"levelObjectives\": " + GroupsText(level.levelObjectives, inner) + ",\n";
    text += inner + "\"levelLetters\": [";
    for (std::size_t k = 0; k < level.levelLetters.size(); ++k)
        text += (k ? ", " : "") + Quote(level.levelLetters[k]);
    text += "],\n";
    text += inner + "\"specialItems\": " + GroupsText(level.specialItems, inner) + "\n";
    return text + indent + "}";
}

}  // namespace

LevelJson::ReadResult LevelJson::Read(const std::string& text, const std::string& source) {
    ReadResult result;
    auto& errors = result.levels.errors;
    auto read = engine::ReadJsonText(text);
    // Reported before the parse result is looked at, so these numbers are named even when the text
    // as a whole cannot be read.
    for (const auto& number : read.outOfRange) errors.push_back(source + ": " + engine::Describe(number));
    if (!read) {
        errors.push_back(source + ": " + read.error);
        return result;
    }
    json root = std::move(read.value);

    std::vector<LevelData> levels;
    if (root.is_object()) {
        // Set before the fields are read, so the caller learns the file's form even when the level
        // has errors.
        result.single = true;
        LevelData level;
        ReadLevel(root, source + ": level", level, errors);
        levels.push_back(std::move(level));
    } else if (root.is_array()) {
        if (root.empty()) errors.push_back(source + ": holds no levels");
        for (std::size_t i = 0; i < root.size(); ++i) {
            LevelData level;
            // The returned flag is not needed: failures are already in the shared error list, and
            // reading goes on so that one run can report mistakes in several levels.
            ReadLevel(root[i], source + ": level (index " + std::to_string(i) + ")", level, errors);
            levels.push_back(std::move(level));
        }
    } else {
        errors.push_back(source + ": must hold a level object or a list of levels, not " + JsonKindName(root));
    }
    // Either the complete list is handed over or none of it, so a level that was only partly read
    // never reaches the caller.
    if (result.levels.Ok()) result.levels.value = std::move(levels);
    return result;
}

std::string LevelJson::Write(const std::vector<LevelData>& levels) {
    if (levels.empty()) return "[]\n";
    std::string text = "[\n";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        text += LevelText(levels[i], "  ");
        text += i + 1 < levels.size() ? ",\n" : "\n";
    }
    return text + "]\n";
}

std::string LevelJson::WriteOne(const LevelData& level) { return LevelText(level, "") + "\n"; }

}  // namespace VornBase
