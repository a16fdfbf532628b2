/*
 * Keeps connectivity and reachability listeners in one map, told apart by a flag, and calls the
 * matching ones with the new value. Both kinds share one token counter, so RemoveListener needs no
 * kind.
 */
#include "engine/services/NetworkReachability.h"

#include <vector>

#include "engine/core/Log.h"

namespace engine {

int NetworkReachability::AddConnectivityListener(Listener fn) {
    listeners_[nextToken_] = {false, std::move(fn)};
    return nextToken_++;
}

int NetworkReachability::AddReachabilityListener(Listener fn) {
    listeners_[nextToken_] = {true, std::move(fn)};
    return nextToken_++;
}

void NetworkReachability::RemoveListener(int token) { listeners_.erase(token); }

void NetworkReachability::NotifyConnectivity(bool connected) { Notify(false, connected); }
void NetworkReachability::NotifyReachability(bool reachable) { Notify(true, reachable); }

void NetworkReachability::Notify(bool reachability, bool value) {
    // A notification that comes while stopped is dropped, not kept for later.
    if (!running_) return;
    std::vector<int> tokens;  // a listener may remove itself or others
    for (auto& [t, l] : listeners_)
        if (l.first == reachability) tokens.push_back(t);
    for (int t : tokens) {
        // Looked up again because an earlier listener may have removed this one.
        auto it = listeners_.find(t);
        if (it == listeners_.end() || !it->second.second) continue;
        // The copy keeps the function alive if it removes itself while running.
        auto fn = it->second.second;
        try {
            fn(value);
        } catch (const std::exception& e) {
            Log::Error(std::string("[Network] listener failed: ") + e.what());
        }
    }
}

}  // namespace engine
