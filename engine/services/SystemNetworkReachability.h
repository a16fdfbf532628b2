#pragma once
// The device's network as the operating system sees it: connected while an interface other than
// loopback is up with an address (checked every CHECK_SECONDS of real time while started); the
// host is reachable while a HEAD of the probe address succeeds (every PROBE_SECONDS; without a
// probe address, whenever connected). A probe address on this machine (a local cloud service)
// needs no network interface: the device counts as connected.
#include <cstdint>
#include <string>

#include "engine/services/NetworkReachability.h"

namespace engine {

class HttpClient;

class SystemNetworkReachability : public NetworkReachability {
public:
    static constexpr float CHECK_SECONDS = 2.0f;
    static constexpr float PROBE_SECONDS = 30.0f;

    // `http` must outlive this object (Services owns both).
    SystemNetworkReachability(HttpClient* http, std::string probeAddress);
    ~SystemNetworkReachability() override;

    bool IsConnected() const override;
    bool IsHostReachable() const override { return reachable_; }
    void Start() override;
    void Stop() override;
    void Poll(float realDt) override;
    // Probes through another client from now on (the one in flight is cancelled).
    void SetHttp(HttpClient* http);

    // Any non-loopback interface up with an address.
    static bool InterfacesUp();

private:
    void Check();
    HttpClient* http_;
    std::string probe_;
    bool connected_ = false, reachable_ = false;
    bool toldConnected_ = false, toldReachable_ = false;
    float sinceCheck_ = 0, sinceProbe_ = 0;
    uint64_t probeId_ = 0;
    bool probing_ = false;
    bool checked_ = false;
    bool probeIsLocal_ = false;
};

}  // namespace engine
