#pragma once
// No network at all: never connected, never notifies.
#include "engine/services/NetworkReachability.h"

namespace engine {

class AbsentNetworkReachability : public NetworkReachability {
public:
    bool IsConnected() const override { return false; }
    bool IsHostReachable() const override { return false; }
    bool IsAbsent() const override { return true; }
};

}  // namespace engine
