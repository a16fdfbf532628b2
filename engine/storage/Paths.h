#pragma once
// Where the game keeps its files: the persistent data folder (saves, preferences, analytics) and
// the content folder (items, levels, loot tables, texts).
#include <optional>
#include <string>

namespace engine {

class Paths {
public:
    // --data-dir, else $TRINKET_DATA_DIR, else $XDG_DATA_HOME/trinket-trio, else
    // ~/.local/share/trinket-trio. Created on first use.
    static std::string PersistentDataPath();
    static void SetPersistentDataPath(const std::string& dir);
    // --content-dir, else $TRINKET_CONTENT_DIR, else content/ beside the program or the source tree.
    static std::string ContentPath();
    static void SetContentPath(const std::string& dir);
    // Files the game can make again (pictures): $TRINKET_CACHE_DIR, else $XDG_CACHE_HOME/trinket-trio,
    // else ~/.cache/trinket-trio; "" when there is no home. Not created here.
    static std::string CachePath();
    static void ResetOverrides();
};

// Text resources by path inside the content folder ("LootInfo/StarsChestLoot" finds
// "LootInfo/StarsChestLoot.csv"). Paths that leave the folder are refused.
class Resources {
public:
    static std::optional<std::string> LoadText(const std::string& path);
    static std::optional<std::string> ResolvePath(const std::string& path);
};

}  // namespace engine
