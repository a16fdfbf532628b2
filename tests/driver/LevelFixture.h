#pragma once
// A player set up in a data folder, and the few moves the level tests make through the driver.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DriverProcess.h"

namespace trinket_test {

// Writes the record of a player on `level` with `coins` (and `stars`), as a save of the game would.
void WritePlayer(const std::string& dataDir, int level, int coins, int stars = 0);

using Json = DriverProcess::Json;

// Ids in a level snapshot's list, -1 kept.
std::vector<int> IdList(const Json& level, const char* key);
std::map<int, int> CountIds(const std::vector<int>& ids);

// Presses through the tutorial overlay of the level, if one is up. False when it stays up.
bool DismissTutorial(DriverProcess& d);

// Taps every objective item the cards still ask for, one per `pause` seconds, until the level is
// won or `maxTaps` taps were made. Returns the last snapshot.
Json TapObjectivesToWin(DriverProcess& d, int maxTaps = 60, double pause = 0.5);

}  // namespace trinket_test
