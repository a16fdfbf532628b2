/*
 * Books a prize into the matching counter of the record and gives each kind its name and icon.
 * AddLoot changes the record in memory only, so saving it is up to the caller.
 */
#include "game/meta/lootType.h"

#include <climits>

#include "game/shared/DataToSave.h"

namespace VornBase {

namespace {
// A damaged table could hold huge quantities: a field saturates instead of wrapping round.
void Add(int32_t& field, int qty) {
    // Summed in the wider type, because the int sum would overflow before it could be compared:
    // 2147483647 plus 1 is held exactly here and then cut back to 2147483647.
    const long long sum = (long long)field + qty;
    field = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : int(sum);
}
}  // namespace

void AddLoot(DataToSave& record, lootType kind, int qty) {
    switch (kind) {
        case lootType::coins: Add(record.goldCoins, qty); break;
        case lootType::magnet: Add(record.boosterIman, qty); break;
        case lootType::eraser: Add(record.boosterBorrador, qty); break;
        // Kind and field names differ here: clock counts in boosterGel, wind in boosterRemoli.
        case lootType::clock: Add(record.boosterGel, qty); break;
        case lootType::wind: Add(record.boosterRemoli, qty); break;
        case lootType::none: break;
    }
}

const char* LootTypeName(lootType kind) {
    switch (kind) {
        case lootType::coins: return "coins";
        case lootType::magnet: return "magnet";
        case lootType::eraser: return "eraser";
        case lootType::clock: return "clock";
        case lootType::wind: return "wind";
        case lootType::none: return "none";
    }
    // Reached only by a value outside the enum, such as a cast number.
    return "none";
}

std::string LootSprite(lootType kind) {
    switch (kind) {
        case lootType::coins: return "icon:coin";
        case lootType::magnet: return "icon:magnet";
        case lootType::eraser: return "icon:eraser";
        case lootType::clock: return "icon:clock";
        case lootType::wind: return "icon:wind";
        case lootType::none: return "";
    }
    return "";
}

}  // namespace VornBase
