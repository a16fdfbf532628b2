#pragma once
// Network state set from outside (tests, the headless driver); a change notifies the listeners
// on the next Poll, as the system notifier would.
#include "engine/services/NetworkReachability.h"

namespace engine {

class ManualNetworkReachability : public NetworkReachability {
public:
    ManualNetworkReachability(bool connected = true, bool reachable = true) : connected_(connected), reachable_(reachable) {}
    void Set(bool connected, bool reachable) {
        connected_ = connected;
        reachable_ = reachable;
    }
    bool IsConnected() const override { return connected_; }
    bool IsHostReachable() const override { return reachable_; }
    void Poll(float) override {
        if (connected_ != toldConnected_) NotifyConnectivity(toldConnected_ = connected_);
        if (reachable_ != toldReachable_) NotifyReachability(toldReachable_ = reachable_);
    }
    void Start() override {
        NetworkReachability::Start();
        toldConnected_ = toldReachable_ = false;  // a started notifier reports the state it finds
    }

private:
    bool connected_, reachable_;
    bool toldConnected_ = false, toldReachable_ = false;
};

}  // namespace engine
