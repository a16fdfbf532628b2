/*
 * Reads items and levels from JSON text and checks them against the game's rules, gathering
 * messages instead of stopping at the first. Data passes through three stages: the text is parsed,
 * each entry's fields are read into a plain struct, and only an entry whose fields all read well
 * is checked for meaning. Items come first, because levels refer to them by name and are checked
 * against the finished item list. A result gets its value only when the whole file passed, so
 * callers get a complete list or the errors, not a partial list.
 */
#include "game/content/ContentLoader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/assets/MeshLibrary.h"
#include "engine/storage/JsonText.h"
#include "game/content/ItemMeshes.h"
#include "game/content/JsonFieldReader.h"

namespace VornBase {

namespace {

using nlohmann::json;

// The error texts further down spell out 9, 6 and 2 as digits, so a change to one of these limits
// needs its message changed as well.
constexpr int BAR_LETTER_SLOTS = 9;
constexpr int MAX_OBJECTIVES = 6;  // one objective card each
constexpr float MAX_SMALL_SIZE = 2.0f;

const std::vector<std::string> ITEM_TAGS = {"Items", "Letters", "Hammer", "Special"};
const std::vector<std::string> LEVEL_FIELDS = {"levelNum",        "secondsLevel",    "secondsFor3Stars",
                                               "seconsFor2Stars", "levelType",       "levelItemGroups",
                                               "levelObjectives", "levelLetters",    "specialItems"};

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII names can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Parses the whole text; on a syntax error says where, as an editor shows it.
bool ParseJson(const std::string& text, const std::string& source, json& out, std::vector<std::string>& errors) {
    auto read = engine::ReadJsonText(text);
    // Numbers out of range are reported even when the text parses. The function can therefore
    // return true with messages added, and callers must also look at the errors before they use
    // the data.
    for (const auto& number : read.outOfRange) errors.push_back(source + ": " + engine::Describe(number));
    if (!read) {
        errors.push_back(source + ": " + read.error);
        return false;
    }
    out = std::move(read.value);
    return true;
}

// Appends to text without clearing it, so callers pass an empty string. After a read error it may
// hold the part read so far. Binary mode keeps the bytes as they are in the file.
bool ReadFile(const std::string& path, std::string& text, std::vector<std::string>& errors) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        errors.push_back(path + ": cannot be opened (" + std::strerror(errno) + ")");
        return false;
    }
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // The loop ends both at the end of the file and on an error, and only ferror tells them apart.
    // It has to be asked before fclose, after which the handle is no longer valid.
    bool bad = std::ferror(file) != 0;
    std::fclose(file);
    if (bad) {
        errors.push_back(path + ": could not be read");
        return false;
    }
    return true;
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Checks the meaning of an item whose fields have already been read. The checks do not stop at a
// failure, so an item with a bad tag and a bad colour gets both messages in one run.
void CheckItem(const ItemTemplateData& item, JsonFieldReader& in) {
    if (item.id < 1) in.Fail("id must be 1 or more, not " + std::to_string(item.id));
    if (item.name.empty()) in.Fail("name must not be empty");
    if (!Contains(ITEM_TAGS, item.tag))
        in.Fail("tag " + Quote(item.tag) + " is not one of \"Items\", \"Letters\", \"Hammer\", \"Special\"" +
                SuggestName(item.tag, ITEM_TAGS));
    if (!Contains(ItemShapes(), item.shape))
        in.Fail("shape " + Quote(item.shape) + " is not a shape the mesh generator builds" +
                SuggestName(item.shape, ItemShapes()));
    // An empty mesh or colour2 means the item has none and passes; only a value that is given gets
    // checked.
    if (!item.mesh.empty() && !ItemMeshes::HasTrinket(item.mesh))
        in.Fail("mesh " + Quote(item.mesh) + " is not one of the items' meshes" +
                SuggestName(item.mesh, ItemMeshes::TrinketNames()));
    // Scratch space: only the yes or no of ParseHexColour is used here, and the item keeps its
    // colour as text.
    std::array<float, 3> rgb{};
    if (!ParseHexColour(item.colour, rgb)) in.Fail("colour " + Quote(item.colour) + " is not a #rrggbb colour");
    if (!item.colour2.empty() && !ParseHexColour(item.colour2, rgb))
        in.Fail("colour2 " + Quote(item.colour2) + " is not a #rrggbb colour");
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(item.smallSize > 0.0f && item.smallSize <= MAX_SMALL_SIZE))
        in.Fail("smallSize " + std::to_string(item.smallSize) + " must be above 0 and at most 2");

    // Letter items are found by their letter, and the mesh generator draws the name.
    bool letterShape = item.shape == "letter";
    // Tag and shape are tied both ways: a letter item needs the letter shape, and no other item
    // may use it. The hammer rule below goes one way only, from tag to shape.
    if (item.tag == "Letters") {
        if (!letterShape) in.Fail("a \"Letters\" item must have the shape \"letter\"");
        if (item.name.size() != 1 || item.name[0] < 'A' || item.name[0] > 'Z')
            in.Fail("a \"Letters\" item must be named by one capital letter A..Z, not " + Quote(item.name));
    } else if (letterShape) {
        in.Fail("the shape \"letter\" is only for \"Letters\" items");
    }
    if (item.tag == "Hammer" && item.shape != "hammer") in.Fail("the \"Hammer\" item must have the shape \"hammer\"");
}

// Makes "level 12 (index 11)", or "level (index 11)" when the number is empty. The index counts
// from 0 and finds the entry even when levelNum is missing or repeated.
std::string LevelLabel(const std::string& levelNum, std::size_t index) {
    std::string label = levelNum.empty() ? "level" : "level " + levelNum;
    return label + " (index " + std::to_string(index) + ")";
}

// Reads one list of item groups into out. An entry that is not an object is reported and skipped,
// and the loop goes on, so one pass shows the faults of the whole list.
void ReadGroups(JsonFieldReader& level, const std::string& label, const std::string& key, bool required,
                std::vector<LevelGroupData>& out, std::vector<std::string>& errors, bool suggestNames) {
    const json* array = level.Array(key, required);
    if (!array) return;
    for (std::size_t k = 0; k < array->size(); ++k) {
        const json& entry = (*array)[k];
        std::string where = key + "[" + std::to_string(k) + "]";
        if (!entry.is_object()) {
            level.Fail(where + " must be an object, not " + JsonKindName(entry));
            continue;
        }
        // Each entry has its own reader, so that messages name the place, as in "level 3 (index
        // 2): levelObjectives[1]".
        JsonFieldReader in(entry, label + ": " + where, errors);
        LevelGroupData group;
        in.String("levelItem", group.levelItem);
        in.Int("levelItemQty", group.levelItemQty);
        in.Bool("change", group.change, false);
        in.RejectUnknownFields(suggestNames);
        // The entry's reader keeps its own failed state. Without passing it up, ReadLevelFields
        // would return true for a level with a broken group.
        if (in.Failed()) level.MarkFailed();
        out.push_back(group);
    }
}

bool ParseLevel(const json& entry, std::size_t index, LevelData& level, std::vector<std::string>& errors) {
    if (!entry.is_object()) {
        errors.push_back(LevelLabel("", index) + ": must be an object, not " + JsonKindName(entry));
        return false;
    }
    // The label is read first so that every message about this level carries it.
    auto num = entry.find("levelNum");
    // A levelNum of another type is passed over here; the label then carries only the index, and
    // ReadLevelFields reads the field again with its type check.
    if (num != entry.end() && num->is_string()) level.levelNum = num->get<std::string>();
    return ReadLevelFields(entry, LevelLabel(level.levelNum, index), level, errors);
}

}  // namespace

bool ReadContentFile(const std::string& path, std::string& text, std::vector<std::string>& errors) {
    return ReadFile(path, text, errors);
}

bool ParseContentJson(const std::string& text, const std::string& source, nlohmann::json& out,
                      std::vector<std::string>& errors) {
    return ParseJson(text, source, out, errors);
}

// Adds to the level's lists without clearing them, so it needs a fresh LevelData. Returns false if
// a field or a nested group failed, and the level may then be partly filled. It looks at form
// only; values are left to CheckLevel.
bool ReadLevelFields(const json& entry, const std::string& label, LevelData& level, std::vector<std::string>& errors,
                     const LevelFieldRules& rules) {
    JsonFieldReader in(entry, label, errors);
    in.String("levelNum", level.levelNum);
    in.Int("secondsLevel", level.secondsLevel);
    in.Int("secondsFor3Stars", level.secondsFor3Stars);
    in.Int("seconsFor2Stars", level.seconsFor2Stars);
    in.Int("levelType", level.levelType);
    ReadGroups(in, label, "levelItemGroups", true, level.levelItemGroups, errors, rules.suggestNames);
    ReadGroups(in, label, "levelObjectives", true, level.levelObjectives, errors, rules.suggestNames);
    // The rules decide whether levelLetters and specialItems may be left out; the item groups and
    // the objectives are required in either case.
    if (const json* a = in.Array("levelLetters", rules.allListsRequired)) {
        for (std::size_t k = 0; k < a->size(); ++k) {
            if ((*a)[k].is_string())
                level.levelLetters.push_back((*a)[k].get<std::string>());
            else
                in.Fail("levelLetters[" + std::to_string(k) + "] must be a letter's name, not " + JsonKindName((*a)[k]));
        }
    }
    ReadGroups(in, label, "specialItems", rules.allListsRequired, level.specialItems, errors, rules.suggestNames);
    // Comes after the last read, as the call is given no list of the fields that are allowed.
    in.RejectUnknownFields(rules.suggestNames);
    return !in.Failed();
}

const std::vector<std::string>& ItemShapes() {
    // Registers before the names are read, on each call, so a caller needs no set-up step of its
    // own.
    ItemMeshes::Register();
    return engine::MeshLibrary::Names();
}

// Takes exactly '#' and six hex digits in either case, and gives channels from 0 to 1: "#ff8000"
// becomes 1, 128/255 (about 0.502) and 0. On failure rgb keeps its old value, because the result
// is built in a local array first.
bool ParseHexColour(const std::string& text, std::array<float, 3>& rgb) {
    if (text.size() != 7 || text[0] != '#') return false;
    std::array<float, 3> parsed{};
    for (int c = 0; c < 3; ++c) {
        int value = 0;
        for (int d = 1; d <= 2; ++d) {
            // Channel c has its two digits at c * 2 + 1 and c * 2 + 2, so green (c = 1) is read
            // from positions 3 and 4, just after '#' and red.
            char ch = text[std::size_t(c * 2 + d)];
            int digit = (ch >= '0' && ch <= '9') ? ch - '0'
                        : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                        : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                                   : -1;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        parsed[std::size_t(c)] = float(value) / 255.0f;
    }
    rgb = parsed;
    return true;
}

ContentResult<ItemList> ParseItems(const std::string& text, const std::string& source) {
    ContentResult<ItemList> result;
    json root;
    if (!ParseJson(text, source, root, result.errors)) return result;
    if (!root.is_array()) {
        result.errors.push_back(source + ": must hold an array of items, not " + JsonKindName(root));
        return result;
    }

    ItemList items;
    std::map<int, std::string> nameById;
    // Keyed by the lower-case name, so "Apple" and "apple" count as the same; the value keeps the
    // first spelling for the message.
    std::map<std::string, std::string> nameByLowerName;
    int hammers = 0;
    for (std::size_t i = 0; i < root.size(); ++i) {
        const json& entry = root[i];
        std::string label = "item (index " + std::to_string(i) + ")";
        if (!entry.is_object()) {
            result.errors.push_back(source + ": " + label + ": must be an object, not " + JsonKindName(entry));
            continue;
        }
        // The name is looked up before the reader is made, so that messages about the other fields
        // can already show it.
        auto nameField = entry.find("name");
        if (nameField != entry.end() && nameField->is_string())
            label = "item " + Quote(nameField->get<std::string>()) + " (index " + std::to_string(i) + ")";

        ItemTemplateData item;
        JsonFieldReader in(entry, source + ": " + label, result.errors);
        in.Int("id", item.id);
        in.String("name", item.name);
        in.String("tag", item.tag);
        in.String("shape", item.shape);
        in.String("colour", item.colour);
        in.String("colour2", item.colour2, false);
        in.String("mesh", item.mesh, false);
        in.Float("smallSize", item.smallSize);
        in.RejectUnknownFields();
        // An item with unreadable fields still holds default values, which would only cause
        // misleading follow-up messages. It also stays out of the duplicate maps and the hammer
        // count.
        if (in.Failed()) continue;
        CheckItem(item, in);

        // The first owner of an id keeps its place in the map, so a third item with that id is
        // also reported against the first. The name check below works the same way.
        if (auto it = nameById.find(item.id); it != nameById.end())
            in.Fail("id " + std::to_string(item.id) + " is already used by " + Quote(it->second));
        else
            nameById[item.id] = item.name;
        if (auto it = nameByLowerName.find(Lower(item.name)); it != nameByLowerName.end())
            in.Fail("name " + Quote(item.name) + " is already used by another item (" + Quote(it->second) + ")");
        else
            nameByLowerName[Lower(item.name)] = item.name;
        // The count rises only for hammer items, and the test for exactly 2 gives one message
        // however many extra hammers follow.
        if (item.tag == "Hammer" && ++hammers == 2) in.Fail("there is already a \"Hammer\" item; the game uses one");
        items.push_back(std::move(item));
    }
    // Reported only when nothing else went wrong, since an entry skipped above may have been the
    // hammer. An empty array ends up here too.
    if (result.Ok() && hammers == 0) result.errors.push_back(source + ": no item has the tag \"Hammer\"");
    if (result.Ok()) result.value = std::move(items);
    return result;
}

ContentResult<ItemList> LoadItems(const std::string& path) {
    ContentResult<ItemList> result;
    std::string text;
    if (!ReadFile(path, text, result.errors)) return result;
    // The path doubles as the source name, so each message starts with the file it came from.
    return ParseItems(text, path);
}

namespace {
// The items by name, made once for all the levels of a file.
struct ItemIndex {
    // Points into the ItemList given to the constructor. That list must outlive the index and must
    // not grow or be reordered meanwhile, or the pointers dangle.
    std::map<std::string, const ItemTemplateData*> byName;
    // The same names as a plain list, in file order, for the spelling suggestions.
    std::vector<std::string> names;
    explicit ItemIndex(const ItemList& items) {
        for (const auto& item : items) {
            byName[item.name] = &item;
            names.push_back(item.name);
        }
    }
};

// Checks one level whose fields were read. Messages go to a list of its own without the file name,
// which ParseLevels puts in front. An empty list means that the level passed.
std::vector<std::string> CheckLevelAgainst(const LevelData& level, std::size_t index, const ItemIndex& known) {
    std::vector<std::string> errors;
    const std::string label = LevelLabel(level.levelNum, index);
    auto fail = [&](const std::string& message) { errors.push_back(label + ": " + message); };
    const auto& byName = known.byName;
    const auto& names = known.names;

    if (level.levelNum.empty()) fail("levelNum must not be empty");
    if (level.levelType < LevelData::NORMAL || level.levelType > LevelData::COMBO)
        fail("levelType " + std::to_string(level.levelType) + " is not one of 0 (normal), 1 (letters), 2 (combo)");

    // Stars come from the seconds left at the win, so the thresholds must fall inside the time.
    if (level.secondsLevel < 1) fail("secondsLevel must be 1 or more, not " + std::to_string(level.secondsLevel));
    // Together these checks force 1 <= seconsFor2Stars < secondsFor3Stars < secondsLevel, so the
    // shortest level that passes has 3 seconds, with thresholds 2 and 1.
    if (level.secondsFor3Stars >= level.secondsLevel)
        fail("secondsFor3Stars (" + std::to_string(level.secondsFor3Stars) + ") must be below secondsLevel (" +
             std::to_string(level.secondsLevel) + ")");
    if (level.seconsFor2Stars >= level.secondsFor3Stars)
        fail("seconsFor2Stars (" + std::to_string(level.seconsFor2Stars) + ") must be below secondsFor3Stars (" +
             std::to_string(level.secondsFor3Stars) + ")");
    if (level.seconsFor2Stars < 1) fail("seconsFor2Stars must be 1 or more, not " + std::to_string(level.seconsFor2Stars));

    // Copies of each item the level puts in the play area; whatever is not a multiple of three
    // can never leave it.
    std::map<std::string, long long> copies;
    // copiesPerQty turns a quantity into copies: 3 where the quantity counts triples, 1 where it
    // counts single items. With spawned false, names and quantities are checked but nothing is
    // added to the count.
    auto checkGroups = [&](const std::vector<LevelGroupData>& groups, const std::string& key, int copiesPerQty,
                           bool spawned) {
        for (std::size_t k = 0; k < groups.size(); ++k) {
            const auto& g = groups[k];
            std::string where = key + "[" + std::to_string(k) + "]";
            auto it = byName.find(g.levelItem);
            // One chain, so a name gets at most one message; the quantity is judged apart from it
            // and may add another.
            if (it == byName.end()) {
                fail(where + " names unknown item " + Quote(g.levelItem) + SuggestName(g.levelItem, names));
            } else if (it->second->tag == "Letters") {
                fail(where + " names the letter " + Quote(g.levelItem) + "; letters belong in levelLetters");
            } else if (it->second->tag == "Hammer") {
                fail(where + " names the hammer, which the game places on its own");
            }
            // A quantity below 1 is reported and not counted, so it cannot lower the total. The
            // product is widened to long long first, as three times a large int could overflow.
            if (g.levelItemQty < 1) fail(where + " levelItemQty must be 1 or more, not " + std::to_string(g.levelItemQty));
            else if (spawned) copies[g.levelItem] += (long long)g.levelItemQty * copiesPerQty;
        }
    };
    checkGroups(level.levelItemGroups, "levelItemGroups", 3, true);
    // Objectives add copies only in a normal level; in the other types they are checked but put
    // nothing in the play area.
    checkGroups(level.levelObjectives, "levelObjectives", 3, level.levelType == LevelData::NORMAL);
    checkGroups(level.specialItems, "specialItems", 1, true);
    // Groups and objectives add multiples of three, so only special items can spoil the total. A
    // group of 2 gives 6 copies; one special of the same item makes 7 and leaves 1 behind, while
    // specials of 1 and 2 make 9 and pass.
    for (std::size_t k = 0; k < level.specialItems.size(); ++k) {
        const auto& name = level.specialItems[k].levelItem;
        long long n = copies[name];
        if (n % 3 != 0) {
            fail("specialItems[" + std::to_string(k) + "] makes " + std::to_string(n) + " " + Quote(name) +
                 " in all; items leave only in threes, so " + std::to_string(n % 3) + " would stay behind");
            // A later entry for the same item then finds 0, which divides by three and stays
            // silent.
            copies[name] = 0;  // one message per item
        }
    }

    const auto objectives = level.levelObjectives.size();
    switch (level.levelType) {
        case LevelData::NORMAL: {
            if (objectives < 1 || objectives > MAX_OBJECTIVES)
                fail("a normal level needs 1 to 6 levelObjectives, not " + std::to_string(objectives));
            // Each card counts every pick of its item, so two cards for one item would share picks.
            std::set<std::string> seenObjectives;
            for (std::size_t k = 0; k < objectives; ++k)
                if (!seenObjectives.insert(level.levelObjectives[k].levelItem).second)
                    fail("levelObjectives[" + std::to_string(k) + "] repeats " +
                         Quote(level.levelObjectives[k].levelItem));
            break;
        }
        case LevelData::LETTERS:
            if (level.levelLetters.empty()) fail("a letters level needs a word in levelLetters");
            if (objectives > 0) fail("a letters level has no levelObjectives (it is won by its word)");
            break;
        case LevelData::COMBO:
            if (level.levelItemGroups.empty()) fail("a combo level needs levelItemGroups to clear");
            // The magnet's objectives are taken from the item groups, one per objective entry.
            if (objectives > level.levelItemGroups.size())
                fail("a combo level may not have more levelObjectives (" + std::to_string(objectives) +
                     ") than levelItemGroups (" + std::to_string(level.levelItemGroups.size()) + ")");
            break;
        // A levelType outside the three has been reported above, and there are no further rules to
        // apply to it.
        default:
            break;
    }

    if (level.levelType != LevelData::LETTERS && !level.levelLetters.empty())
        fail("levelLetters is only read in letters levels (levelType 1)");
    if (level.levelLetters.size() > std::size_t(BAR_LETTER_SLOTS))
        fail("the word has " + std::to_string(level.levelLetters.size()) + " letters; the letter row has 9 slots");
    // Names must match a letter item exactly, so "a" does not stand for "A". A letter may occur
    // more than once, as words need.
    for (std::size_t k = 0; k < level.levelLetters.size(); ++k) {
        const auto& name = level.levelLetters[k];
        auto it = byName.find(name);
        if (it == byName.end() || it->second->tag != "Letters")
            fail("levelLetters[" + std::to_string(k) + "] " + Quote(name) + " is not a letter item");
    }
    return errors;
}
}  // namespace

// Builds a new index on each call, which suits a single level; ParseLevels makes one and shares it
// among all its levels.
std::vector<std::string> CheckLevel(const LevelData& level, std::size_t index, const ItemList& items) {
    return CheckLevelAgainst(level, index, ItemIndex(items));
}

ContentResult<LevelList> ParseLevels(const std::string& text, const std::string& source, const ItemList& items) {
    ContentResult<LevelList> result;
    json root;
    if (!ParseJson(text, source, root, result.errors)) return result;
    if (!root.is_array()) {
        result.errors.push_back(source + ": must hold an array of levels, not " + JsonKindName(root));
        return result;
    }
    // An empty array would otherwise pass, as no entry would be there to raise an error.
    if (root.empty()) {
        result.errors.push_back(source + ": holds no levels");
        return result;
    }

    LevelList levels;
    const ItemIndex index(items);
    for (std::size_t i = 0; i < root.size(); ++i) {
        LevelData level;
        std::vector<std::string> errors;
        // A level that could not be read skips the rule checks, which would judge half-filled
        // data. The assignment replaces the list, which is why it is reached only after a
        // successful read.
        if (ParseLevel(root[i], i, level, errors)) errors = CheckLevelAgainst(level, i, index);
        for (auto& e : errors) result.errors.push_back(source + ": " + e);
        // Failed levels are added as well, which does no harm because the list is handed over only
        // if the whole file passed.
        levels.push_back(std::move(level));
    }
    if (result.Ok()) result.value = std::move(levels);
    return result;
}

// The items must be loaded first: a level naming something outside this list is refused. If the
// file cannot be read, only the read error comes back and nothing is parsed.
ContentResult<LevelList> LoadLevels(const std::string& path, const ItemList& items) {
    ContentResult<LevelList> result;
    std::string text;
    if (!ReadFile(path, text, result.errors)) return result;
    return ParseLevels(text, path, items);
}

}  // namespace VornBase
