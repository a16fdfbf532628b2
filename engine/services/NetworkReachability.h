#pragma once
// Whether the device has a network and whether the probe host answers, with notifications when
// either changes. Notifications run on the main thread from Poll (Services calls it every frame)
// while the notifier is started. Implementations: SystemNetworkReachability (network interfaces
// and a periodic probe), AbsentNetworkReachability (never connected) and
// ManualNetworkReachability (set by tests and the headless driver).
#include <functional>
#include <map>

namespace engine {

class NetworkReachability {
public:
    using Listener = std::function<void(bool)>;
    virtual ~NetworkReachability() = default;

    virtual bool IsConnected() const = 0;
    virtual bool IsHostReachable() const = 0;
    // The notifier: only a started notifier sends notifications.
    virtual void Start() { running_ = true; }
    virtual void Stop() { running_ = false; }
    bool IsRunning() const { return running_; }
    virtual void Poll(float realDt) {}
    virtual bool IsAbsent() const { return false; }

    // Returns a token for RemoveListener.
    int AddConnectivityListener(Listener fn);
    int AddReachabilityListener(Listener fn);
    void RemoveListener(int token);

protected:
    void NotifyConnectivity(bool connected);
    void NotifyReachability(bool reachable);

private:
    void Notify(bool reachability, bool value);
    bool running_ = false;
    int nextToken_ = 1;
    std::map<int, std::pair<bool, Listener>> listeners_;  // bool: reachability listener
};

}  // namespace engine
