#pragma once
// What the driver reads from the game and the items it taps: the one place of the driver that
// knows the game's classes.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace app {

class GameProbe {
public:
    using Json = nlohmann::ordered_json;

    // The player record, every field by its name; null without a save manager.
    static Json Record();
    // The level scene's state; null when no level is loaded.
    static Json Level();
    // Ids of the open popups, bottom first.
    static Json Popups();
    // The level result carried to the main scene; null when there is none.
    static Json Bridge();
    // Lives and their timers; null without a lives manager.
    static Json Lives();

    static bool LevelLoaded();
    // The items lying in the play area, in the level's own order (none outside a level).
    static std::vector<engine::GameObject*> PlayAreaItems();
    // The item id of an item object, or -1.
    static int ItemIdOf(const engine::GameObject* item);
    // Whether a finger could tap the item now (its collision shape is on); the reason when not.
    static bool Tappable(engine::GameObject* item, std::string& why);
};

}  // namespace app
