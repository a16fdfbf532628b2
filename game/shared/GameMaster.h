#pragma once
// The game's fixed numbers and names. Nothing changes them after start-up.
#include <string>

namespace VornBase {

class GameMaster {
public:
    GameMaster() = delete;

    static constexpr int MAX_LEVEL = 1000;
    static const std::string MAIN_SCREEN_NAME;
    static const std::string GAMEPLAY_SCREEN_NAME;
    // Appended, leading slash included, to the persistent data folder.
    static const std::string ARXIU_DADES_LOCALS;
    static constexpr int LEVEL_UNLOCK_ROOMS = 20;
    static constexpr int GIFTBOX_UNLOCK = 15;
    static constexpr int CHEST_LEVEL_UNLOCK = 10;
    static constexpr int CHEST_STARS_UNLOCK = 20;
    // Equal today, but letters and ordinary items are scaled separately on purpose.
    static constexpr float LETTER_SIZE = 0.9f;
    static constexpr float ITEM_SIZE = 0.9f;
    static constexpr int FULLBAR_PRICE = 100;
    static constexpr int FULL_LIVES_PRICE = 100;
    static constexpr int MAGNETX3_PRICE = 290;
    static constexpr int ERASERX3_PRICE = 120;
    static constexpr int CLOCKX3_PRICE = 160;
    static constexpr int SHUFFLEX3_PRICE = 190;
};

}  // namespace VornBase
