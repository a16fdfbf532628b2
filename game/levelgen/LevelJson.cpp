#include "game/levelgen/LevelJson.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

namespace VornBase {

namespace {

using nlohmann::json;

// Names come from parsed JSON, but a bad byte must not abort a write.
std::string Quote(const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); }

std::string TypeName(const json& v) {
    if (v.is_number_integer()) return "a whole number";
    if (v.is_number()) return "a number with a fraction";
    if (v.is_object() || v.is_array()) return std::string("an ") + v.type_name();
    return std::string("a ") + v.type_name();
}

// Reads one JSON object's fields; every problem goes into `errors` under `context`.
class Fields {
public:
    Fields(const json& object, std::string context, std::vector<std::string>& errors)
        : object(object), context(std::move(context)), errors(errors) {}

    bool ok = true;

    void Fail(const std::string& message) {
        errors.push_back(context + ": " + message);
        ok = false;
    }

    const json* Get(const std::string& key, bool required) {
        known.push_back(key);
        auto it = object.find(key);
        if (it != object.end()) return &*it;
        if (required) Fail("missing field " + Quote(key));
        return nullptr;
    }

    void Int(const std::string& key, int& out) {
        const json* v = Get(key, true);
        if (!v) return;
        if (!v->is_number_integer()) return Fail(key + " must be a whole number, not " + TypeName(*v));
        bool fits = v->is_number_unsigned() ? v->get<unsigned long long>() <= unsigned(std::numeric_limits<int>::max())
                                            : v->get<long long>() >= std::numeric_limits<int>::min() &&
                                                  v->get<long long>() <= std::numeric_limits<int>::max();
        if (!fits) return Fail(key + " " + v->dump() + " is out of range");
        out = v->get<int>();
    }

    void String(const std::string& key, std::string& out) {
        const json* v = Get(key, true);
        if (!v) return;
        if (!v->is_string()) return Fail(key + " must be a string, not " + TypeName(*v));
        out = v->get<std::string>();
    }

    void Bool(const std::string& key, bool& out) {
        const json* v = Get(key, false);
        if (!v) return;
        if (!v->is_boolean()) return Fail(key + " must be true or false, not " + TypeName(*v));
        out = v->get<bool>();
    }

    const json* Array(const std::string& key, bool required) {
        const json* v = Get(key, required);
        if (!v) return nullptr;
        if (!v->is_array()) {
            Fail(key + " must be an array, not " + TypeName(*v));
            return nullptr;
        }
        return v;
    }

    void RejectUnknown() {
        for (auto it = object.begin(); it != object.end(); ++it)
            if (std::find(known.begin(), known.end(), it.key()) == known.end()) Fail("unknown field " + Quote(it.key()));
    }

private:
    const json& object;
    std::string context;
    std::vector<std::string>& errors;
    std::vector<std::string> known;
};

void ReadGroups(Fields& level, const std::string& context, const std::string& key, bool required,
                std::vector<LevelGroupData>& out, std::vector<std::string>& errors) {
    const json* array = level.Array(key, required);
    if (!array) return;
    for (std::size_t k = 0; k < array->size(); ++k) {
        const json& entry = (*array)[k];
        std::string where = key + "[" + std::to_string(k) + "]";
        if (!entry.is_object()) {
            level.Fail(where + " must be an object, not " + TypeName(entry));
            continue;
        }
        Fields in(entry, context + ": " + where, errors);
        LevelGroupData group;
        in.String("levelItem", group.levelItem);
        in.Int("levelItemQty", group.levelItemQty);
        in.Bool("change", group.change);
        in.RejectUnknown();
        if (!in.ok) level.ok = false;
        out.push_back(group);
    }
}

bool ReadLevel(const json& entry, const std::string& context, LevelData& level, std::vector<std::string>& errors) {
    if (!entry.is_object()) {
        errors.push_back(context + ": must be a level object, not " + TypeName(entry));
        return false;
    }
    Fields in(entry, context, errors);
    in.String("levelNum", level.levelNum);
    in.Int("secondsLevel", level.secondsLevel);
    in.Int("secondsFor3Stars", level.secondsFor3Stars);
    in.Int("seconsFor2Stars", level.seconsFor2Stars);
    in.Int("levelType", level.levelType);
    ReadGroups(in, context, "levelItemGroups", true, level.levelItemGroups, errors);
    ReadGroups(in, context, "levelObjectives", true, level.levelObjectives, errors);
    if (const json* letters = in.Array("levelLetters", false)) {
        for (std::size_t k = 0; k < letters->size(); ++k) {
            if ((*letters)[k].is_string())
                level.levelLetters.push_back((*letters)[k].get<std::string>());
            else
                in.Fail("levelLetters[" + std::to_string(k) + "] must be a letter's name, not " +
                        TypeName((*letters)[k]));
        }
    }
    ReadGroups(in, context, "specialItems", false, level.specialItems, errors);
    in.RejectUnknown();
    return in.ok;
}

std::string GroupsText(const std::vector<LevelGroupData>& groups, const std::string& indent) {
    if (groups.empty()) return "[]";
    std::string text = "[\n";
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const auto& g = groups[k];
        text += indent + "  {\"levelItem\": " + Quote(g.levelItem) + ", \"levelItemQty\": " +
                std::to_string(g.levelItemQty) + ", \"change\": " + (g.change ? "true" : "false") + "}";
        text += k + 1 < groups.size() ? ",\n" : "\n";
    }
    return text + indent + "]";
}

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
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        if (auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
        errors.push_back(source + ": " + what);
        return result;
    }

    std::vector<LevelData> levels;
    if (root.is_object()) {
        result.single = true;
        LevelData level;
        ReadLevel(root, source + ": level", level, errors);
        levels.push_back(std::move(level));
    } else if (root.is_array()) {
        if (root.empty()) errors.push_back(source + ": holds no levels");
        for (std::size_t i = 0; i < root.size(); ++i) {
            LevelData level;
            ReadLevel(root[i], source + ": level (index " + std::to_string(i) + ")", level, errors);
            levels.push_back(std::move(level));
        }
    } else {
        errors.push_back(source + ": must hold a level object or a list of levels, not " + TypeName(root));
    }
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
