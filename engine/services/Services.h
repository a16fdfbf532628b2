#pragma once
// The network services of the running engine, polled once per frame (at the end of the frame,
// on the main thread, where their callbacks run). Made on first use from Settings: with
// "offline" set every service is its absent form; the cloud store is absent without a service
// address (a setting, or the one the player signed in to).
// Tests install their own with the Install* calls.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/services/CloudStore.h"
#include "engine/services/HttpClient.h"
#include "engine/services/NetworkReachability.h"

namespace engine {

class Services : public EngineSystem {
public:
    Services();
    ~Services() override;

    static Services& Get() { return Engine::Get().GetSystem<Services>(); }
    static HttpClient& Http() { return Get().http(); }
    static NetworkReachability& Reachability() { return Get().reachability(); }
    static CloudStore& Cloud() { return Get().cloud(); }

    HttpClient& http();
    NetworkReachability& reachability();
    CloudStore& cloud();

    // Replaces a service (the old one is dropped with its pending callbacks).
    void InstallHttp(std::unique_ptr<HttpClient> client);
    void InstallReachability(std::unique_ptr<NetworkReachability> r);
    void InstallCloud(std::unique_ptr<CloudStore> store);

    void OnFrameEnd() override;

    // The configured services, as Services makes them.
    static std::unique_ptr<HttpClient> MakeHttp();
    static std::unique_ptr<NetworkReachability> MakeReachability(HttpClient* http);
    static std::unique_ptr<CloudStore> MakeCloud();
    // The cloud service's address: the setting, else the one of the stored sign-in; may be "".
    static std::string CloudServiceUrl();
    // The page the connection probe fetches: the setting, else the cloud service's health page,
    // else "" (no probe: not connected).
    static std::string ProbeAddress();

private:
    // Order matters for teardown: reachability and the cloud may still use http.
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<NetworkReachability> reachability_;
    std::unique_ptr<CloudStore> cloud_;
};

}  // namespace engine
