/*
 * Prepares a saved player and drives a level through DriverProcess. WritePlayer has to run before
 * the driver starts on that folder if the record is to be loaded. The two playing helpers loop
 * over a snapshot, an action and a wait in game time, with a capped number of rounds so that a
 * stuck level ends the loop.
 */
#include "LevelFixture.h"

#include <fstream>

#include "game/shared/DataToSave.h"
#include "game/shared/DataToSaveBinary.h"

namespace trinket_test {

void WritePlayer(const std::string& dataDir, int level, int coins, int stars) {
    VornBase::DataToSave r;
    r.actualLevel = level;
    r.goldCoins = coins;
    r.totalStars = stars;
    r.totalHammers = 5;
    r.roomNumber = 1;
    r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(5, 0);
    r.boosterIman = r.boosterBorrador = r.boosterRemoli = r.boosterGel = 3;
    auto bytes = VornBase::DataToSaveBinary::Write(r);
    std::ofstream out(dataDir + "/dadesLocals.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<int> IdList(const Json& level, const char* key) {
    std::vector<int> ids;
    for (const auto& v : level[key]) ids.push_back(v.get<int>());
    return ids;
}

std::map<int, int> CountIds(const std::vector<int>& ids) {
    std::map<int, int> n;
    for (int id : ids) ++n[id];
    return n;
}

// No level object also counts as dismissed. Forty tries of 0.5 seconds give the overlay about 20
// seconds of game time.
bool DismissTutorial(DriverProcess& d) {
    // Overlay buttons may show a second late; give each page a few tries.
    for (int tries = 0; tries < 40; ++tries) {
        Json level = d.Send({{"cmd", "state"}})["level"];
        if (!level.is_object() || !level["tutorialActive"].get<bool>()) return true;
        // Stops at the first button that accepts the press, since the list may be stale after it.
        for (const auto& b : level["tutorialButtons"])
            if (d.Send({{"cmd", "press"}, {"button", b}})["ok"].get<bool>()) break;
        d.Send({{"cmd", "wait"}, {"seconds", 0.5}});
    }
    return false;
}

Json TapObjectivesToWin(DriverProcess& d, int maxTaps, double pause) {
    Json state = d.Send({{"cmd", "state"}});
    for (int taps = 0; taps < maxTaps; ++taps) {
        const Json& level = state["level"];
        if (!level.is_object() || level["isWinning"].get<bool>()) break;
        // The lists run in parallel: ids {7, 9} with {0, 2} left picks 9.
        auto ids = IdList(level, "itemIDObjective"), left = IdList(level, "itemNumObjective");
        int next = -1;
        for (size_t k = 0; k < ids.size() && next < 0; ++k)
            if (left[k] > 0) next = ids[k];
        // Nothing left to ask for ends the loop even before isWinning is set, so callers check the
        // returned snapshot.
        if (next < 0) break;
        Json tap = d.Send({{"cmd", "tap"}, {"id", next}});
        EXPECT_TRUE(tap["ok"].get<bool>()) << tap.dump();
        d.Send({{"cmd", "wait"}, {"seconds", pause}});
        state = d.Send({{"cmd", "state"}});
    }
    return state;
}

}  // namespace trinket_test
