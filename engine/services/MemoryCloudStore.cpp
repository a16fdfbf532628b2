/*
 * Completes a requested synchronisation inside Poll: local changes are pushed, then the whole
 * cloud is pulled. A failed round leaves the changed keys marked for the next one.
 */
#include "engine/services/MemoryCloudStore.h"

namespace engine {

void MemoryCloudStore::Poll() {
    if (!requested_) return;
    requested_ = false;
    ++syncCount;
    if (failNext || !available) {
        failNext = false;
        NotifySyncComplete(false);
        return;
    }
    // Pushed before the pull, so keys written here compare equal below and are not reported as
    // changed.
    for (const auto& k : dirty_) cloud[k] = values_[k];
    dirty_.clear();
    std::vector<std::string> changed;
    for (const auto& [k, v] : cloud) {
        auto it = values_.find(k);
        if (it == values_.end() || it->second != v) changed.push_back(k);
        values_[k] = v;
    }
    // The first synchronisation only fills the local copy; its completion says so.
    const bool first = !synced_;
    synced_ = true;
    if (!first && !changed.empty()) NotifySavedDataChanged(changed);
    NotifySyncComplete(true);
}

}  // namespace engine
