/*
 * Turns three comma-separated text tables into vectors of loot rows. Load runs once and hands each
 * path to LoadTable, which fetches the text and passes it to ParseTable; that splits the text into
 * lines and the lines into fields, and appends one row at a time. An error message travels back by
 * reference for LoadTable to log, so a bad table neither stops the next one nor removes rows
 * already appended.
 */
#include "game/meta/LoadLootInfo.h"

#include <cctype>
#include <charconv>

#include "engine/core/Log.h"
#include "engine/storage/Paths.h"

namespace VornBase {

namespace {

// The loop runs one step past the end so that the last part is pushed without a separator after
// it. Empty parts are kept: "a,,b" gives three parts, so field positions do not shift.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// A decimal integer with white space around it (a carriage return at a line's end included).
bool ParseInt(const std::string& field, int& out) {
    size_t b = 0, e = field.size();
    while (b < e && std::isspace((unsigned char)field[b])) ++b;
    while (e > b && std::isspace((unsigned char)field[e - 1])) --e;
    if (b == e) return false;
    const char* first = field.data() + b;
    const char* last = field.data() + e;
    // from_chars takes a minus sign but no plus, so one plus is stepped over by hand; a lone "+"
    // leaves nothing to read and fails.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    // The whole trimmed field must be used up: "12x" stops at the x and fails, as does a value too
    // large for an int.
    return ec == std::errc() && ptr == last;
}

const char* const FIELD_NAMES_5[] = {"loot1 quantity", "loot1 type", "loot2 quantity", "loot2 type", "items count"};
const char* const FIELD_NAMES_7[] = {"loot1 quantity", "loot1 type", "loot2 quantity", "loot2 type",
                                     "loot3 quantity", "loot3 type", "items count"};

}  // namespace

lootType LoadLootInfo::ConvertToType(const std::string& str) {
    if (str == "c") return lootType::coins;
    if (str == "m") return lootType::magnet;
    if (str == "p") return lootType::eraser;
    if (str == "t") return lootType::clock;
    if (str == "i") return lootType::wind;
    return lootType::none;
}

bool LoadLootInfo::ParseTable(const std::string& text, bool threeRewards, std::vector<ChestsLoot>& rows,
                              std::string& error) {
    std::vector<std::string> lines = Split(text, '\n');
    // The last row ends the file; an empty element after a final line feed is no row.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    const size_t need = threeRewards ? 7 : 5;
    const char* const* names = threeRewards ? FIELD_NAMES_7 : FIELD_NAMES_5;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = Split(lines[i], ',');
        const std::string where = "line " + std::to_string(i + 1);
        // The indexing below relies on this count. Extra fields are ignored, but a blank line
        // between rows splits into one field and ends the reading.
        if (f.size() < need) {
            error = where + ": " + std::to_string(f.size()) + " fields, " + std::to_string(need) + " needed";
            return false;
        }
        ChestsLoot row;
        row.id = int(i);
        // For reward r the quantity is field 2r and the type field 2r + 1, so r = 1 reads fields 2
        // and 3. With two rewards the third pair keeps its initial values.
        int* quantities[] = {&row.loot1_qty, &row.loot2_qty, &row.loot3_qty};
        lootType* types[] = {&row.loot1_type, &row.loot2_type, &row.loot3_type};
        const size_t rewards = threeRewards ? 3 : 2;
        for (size_t r = 0; r < rewards; ++r) {
            if (!ParseInt(f[2 * r], *quantities[r])) {
                error = where + ", " + names[2 * r] + ": \"" + f[2 * r] + "\" is not a whole number";
                return false;
            }
            *types[r] = ConvertToType(f[2 * r + 1]);
        }
        if (!ParseInt(f[need - 1], row.items_qty)) {
            error = where + ", " + names[need - 1] + ": \"" + f[need - 1] + "\" is not a whole number";
            return false;
        }
        // Appended only after every field has parsed, so a half-read row does not reach the table.
        rows.push_back(row);
    }
    return true;
}

void LoadLootInfo::LoadTable(const char* path, bool threeRewards, std::vector<ChestsLoot>& rows) {
    auto text = engine::Resources::LoadText(path);
    if (!text) {
        engine::Log::Error(std::string("[LoadLootInfo] loot table \"") + path + "\" not found in " +
                           engine::Paths::ContentPath());
        return;
    }
    std::string error;
    if (!ParseTable(*text, threeRewards, rows, error))
        engine::Log::Error(std::string("[LoadLootInfo] ") + path + ", " + error + "; " + std::to_string(rows.size()) +
                           " rows kept");
}

void LoadLootInfo::Load() {
    if (loaded_) return;
    // Set before the reading, so a failed load is not tried again; the flag means attempted, not
    // found.
    loaded_ = true;
    LoadTable(STARS_PATH, false, LootStars);
    LoadTable(LEVELS_PATH, true, LootLevels);
    LoadTable(ROOMS_PATH, false, LootRooms);
}

}  // namespace VornBase
