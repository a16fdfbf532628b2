#pragma once
// The cloud part of the driver's snapshot: whether the game is synchronised with the cloud, a
// synchronisation is running, how the last one ended, and the cloud copy's version.
#include <nlohmann/json.hpp>

namespace app {

nlohmann::ordered_json CloudState();

}  // namespace app
