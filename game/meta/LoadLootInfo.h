#pragma once
// The three loot tables, read from the content folder once: "LootInfo/StarsChestLoot",
// "LootInfo/LevelsChestLoot" and "LootInfo/RoomsChestLoot". A header line, then one row per line,
// comma-separated: quantity, type letter, quantity, type letter[, quantity, type letter], count.
// A missing file or a bad row ends the reading there; the rows read before it are kept.
#include <string>
#include <vector>

#include "game/meta/ChestsLoot.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class LoadLootInfo : public Singleton<LoadLootInfo> {
public:
    std::vector<ChestsLoot> LootStars;
    std::vector<ChestsLoot> LootLevels;
    std::vector<ChestsLoot> LootRooms;

    static constexpr const char* STARS_PATH = "LootInfo/StarsChestLoot";
    static constexpr const char* LEVELS_PATH = "LootInfo/LevelsChestLoot";
    static constexpr const char* ROOMS_PATH = "LootInfo/RoomsChestLoot";

    void Start() override { Load(); }
    // Reads the three tables unless they have been read already.
    void Load();
    bool IsLoaded() const { return loaded_; }

    static lootType ConvertToType(const std::string& str);
    // Appends the rows of one table's text to `rows`; `threeRewards` for the levels table's seven
    // fields. False (with `error` naming the line and field) when a row ends the reading early.
    static bool ParseTable(const std::string& text, bool threeRewards, std::vector<ChestsLoot>& rows,
                           std::string& error);

    std::string TypeName() const override { return "VornBase.LoadLootInfo"; }

private:
    void LoadTable(const char* path, bool threeRewards, std::vector<ChestsLoot>& rows);
    bool loaded_ = false;
};

}  // namespace VornBase
