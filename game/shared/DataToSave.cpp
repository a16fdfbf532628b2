/*
 * Supplies the stored field names and a comparison that treats two records as equal when their
 * contents match, even if they hold different array objects.
 */
#include "game/shared/DataToSave.h"

namespace VornBase {

// Position matters as much as spelling: the binary form takes index 4 as the 64-bit field, 6 as
// the array and 11 as the boolean.
const std::array<std::string_view, DataToSave::FIELD_COUNT> DataToSave::FIELD_NAMES = {
    "actualLevel",  "goldCoins",     "totalStars",     "totalHammers",
    "lastDailyReward", "roomNumber", "roomObjectsUnlocked", "boosterIman",
    "boosterBorrador", "boosterRemoli", "boosterGel",   "starterPackBuyed",
};

bool operator==(const DataToSave& a, const DataToSave& b) {
    // Both pointers must be set before either is followed. With just one set, the second branch
    // yields false, even if that array is empty.
    bool sameRooms = a.roomObjectsUnlocked && b.roomObjectsUnlocked
                         ? *a.roomObjectsUnlocked == *b.roomObjectsUnlocked
                         : !a.roomObjectsUnlocked && !b.roomObjectsUnlocked;
    return a.actualLevel == b.actualLevel && a.goldCoins == b.goldCoins &&
           a.totalStars == b.totalStars && a.totalHammers == b.totalHammers &&
           a.lastDailyReward == b.lastDailyReward && a.roomNumber == b.roomNumber && sameRooms &&
           a.boosterIman == b.boosterIman && a.boosterBorrador == b.boosterBorrador &&
           a.boosterRemoli == b.boosterRemoli && a.boosterGel == b.boosterGel &&
           a.starterPackBuyed == b.starterPackBuyed;
}

}  // namespace VornBase
