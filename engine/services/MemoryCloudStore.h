#pragma once
// A cloud in memory: `cloud` is what the server holds. Synchronize pushes local changes, pulls
// the cloud's values and completes on the next Poll, like the real store. For tests and the
// headless driver; `failNext` makes the next synchronisation fail.
#include <set>

#include "engine/services/CloudStore.h"

namespace engine {

class MemoryCloudStore : public CloudStore {
public:
    std::map<std::string, std::string> cloud;
    bool available = true;
    bool failNext = false;
    int syncCount = 0;

    bool IsAvailable() const override { return available; }
    void Synchronize() override { requested_ = true; }
    bool IsSynchronizing() const override { return requested_; }
    void SetString(const std::string& key, const std::string& value) override {
        CloudStore::SetString(key, value);
        dirty_.insert(key);
    }
    void Poll() override;
    bool HasUnsentChanges() const override { return !dirty_.empty(); }

private:
    bool requested_ = false;
    bool synced_ = false;
    std::set<std::string> dirty_;
};

}  // namespace engine
