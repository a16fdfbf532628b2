#pragma once
// The kind of a chest or gift reward, and the player-record field each kind feeds.
#include <string>

namespace VornBase {

class DataToSave;

enum class lootType { coins = 0, magnet = 1, eraser = 2, clock = 3, wind = 4, none = 5 };

// Adds `qty` to the record field of `kind`; `none` adds nothing.
void AddLoot(DataToSave& record, lootType kind, int qty);
// "coins", "magnet", ... for messages and snapshots.
const char* LootTypeName(lootType kind);
// The icon sprite of a kind; "" for none.
std::string LootSprite(lootType kind);

}  // namespace VornBase
