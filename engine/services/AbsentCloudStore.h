#pragma once
// No cloud store configured: not available; values set stay in memory for this run, and a
// synchronisation request reports a failure on the next Poll.
#include "engine/services/CloudStore.h"

namespace engine {

class AbsentCloudStore : public CloudStore {
public:
    bool IsAvailable() const override { return false; }
    void Synchronize() override { failPending_ = true; }
    void Poll() override {
        if (!failPending_) return;
        failPending_ = false;
        NotifySyncComplete(false);
    }

private:
    bool failPending_ = false;
};

}  // namespace engine
