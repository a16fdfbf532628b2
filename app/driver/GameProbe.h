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

    // The rooms page: the current room, each card's look, the open room's build buttons; null
    // outside the main scene.
    static Json Rooms();
    // The rooms tutorial's step on screen, or null.
    static Json MenuTutorial();
    // The rooms tutorial's buttons a player can press now, by path.
    static Json MenuTutorialButtons();
    // The main menu as a player sees it; null outside the main scene.
    static Json Menu();

    static bool LevelLoaded();
    // The items lying in the play area, in the level's own order (none outside a level).
    static std::vector<engine::GameObject*> PlayAreaItems();
    // The item id of an item object, or -1.
    static int ItemIdOf(const engine::GameObject* item);
    // Whether a finger could tap the item now (its collision shape is on); the reason when not.
    static bool Tappable(engine::GameObject* item, std::string& why);
};

}  // namespace app
