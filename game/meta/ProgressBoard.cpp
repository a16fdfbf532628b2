/*
 * Copies the save record to the progress page whenever Update runs and works out how far the next
 * two chests are. Put assigns a text only when it differs, which makes the constant polling cheap.
 */
#include "game/meta/ProgressBoard.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"

namespace VornBase {

namespace {
void Put(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (t && t->text != s) t->text = s;
}
// The % operator keeps the dividend's sign, so -1 % 5 is -1; adding n and reducing again gives 4.
int Mod(int v, int n) { return ((v % n) + n) % n; }
}  // namespace

void ProgressBoard::Update() {
    auto* save = engine::FindObjectOfType<LocalSaveManager>(true);
    if (!save) return;
    const DataToSave& r = save->dadesLocals;
    const int won = PlayedLevel(r.actualLevel) - 1;
    Put(levelText, std::to_string(won));
    Put(starsText, std::to_string(r.totalStars));
    Put(hammersText, std::to_string(r.totalHammers));
    // The current room is not counted, and a stored number below 1 still shows 0.
    Put(roomsText, std::to_string(std::max(1, r.roomNumber) - 1));
    Put(coinsText, std::to_string(r.goldCoins));
    // Progress starts over at each multiple: for a chest every 10 stars, 23 stars would show 3/10
    // and 20 would show 0/10.
    const int stars = Mod(r.totalStars, GameMaster::CHEST_STARS_UNLOCK);
    const int levels = Mod(PlayedLevel(r.actualLevel) - 1, GameMaster::CHEST_LEVEL_UNLOCK);
    Put(starsChestText, std::to_string(stars) + "/" + std::to_string(GameMaster::CHEST_STARS_UNLOCK));
    Put(levelChestText, std::to_string(levels) + "/" + std::to_string(GameMaster::CHEST_LEVEL_UNLOCK));
    if (starsChestFill) starsChestFill->fillAmount = float(stars) / float(GameMaster::CHEST_STARS_UNLOCK);
    if (levelChestFill) levelChestFill->fillAmount = float(levels) / float(GameMaster::CHEST_LEVEL_UNLOCK);
}

}  // namespace VornBase
