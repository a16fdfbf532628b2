/*
 * Builds the HTTP client, the reachability notifier and the cloud store on first use and drives
 * them from the end of each frame. The accessors hold the instances, while the static Make
 * functions pick the real or the absent form from Settings, so a service keeps the form it was
 * made with until another is installed. Reachability borrows a raw pointer to the client, which is
 * why the client is made before it and must outlive it.
 */
#include "engine/services/Services.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/AbsentCloudStore.h"
#include "engine/services/AbsentHttpClient.h"
#include "engine/services/AbsentNetworkReachability.h"
#include "engine/services/CurlHttpClient.h"
#include "engine/services/HttpCloudStore.h"
#include "engine/services/WebAddress.h"
#include "engine/services/Settings.h"
#include "engine/services/SystemNetworkReachability.h"

namespace engine {

Services::Services() = default;

Services::~Services() {
    // Users of http go first.
    cloud_.reset();
    reachability_.reset();
    http_.reset();
}

std::unique_ptr<HttpClient> Services::MakeHttp() {
    if (Settings::GetBool(Settings::OFFLINE)) return std::make_unique<AbsentHttpClient>();
    return std::make_unique<CurlHttpClient>();
}

std::unique_ptr<NetworkReachability> Services::MakeReachability(HttpClient* http) {
    if (Settings::GetBool(Settings::OFFLINE)) return std::make_unique<AbsentNetworkReachability>();
    return std::make_unique<SystemNetworkReachability>(http, ProbeAddress());
}

std::string Services::ProbeAddress() {
    std::string page = Settings::Get(Settings::PROBE_ADDRESS);
    if (page.empty())
        if (std::string cloud = CloudServiceUrl(); !cloud.empty()) page = WebAddress::Base(cloud) + "/healthz";
    return page;
}

std::string Services::CloudServiceUrl() {
    std::string url = Settings::Get(Settings::CLOUD_SERVICE_URL);
    // Without a setting, the service the player last signed in to.
    if (url.empty())
        if (auto s = CloudAccount::LoadSession()) url = s->url;
    return url;
}

std::unique_ptr<CloudStore> Services::MakeCloud() {
    if (Settings::GetBool(Settings::OFFLINE)) return std::make_unique<AbsentCloudStore>();
    const std::string url = CloudServiceUrl();
    if (url.empty()) return std::make_unique<AbsentCloudStore>();
    // Check returns the reason as text, so an empty string means the address passed.
    if (std::string why = WebAddress::Check(url); !why.empty()) {
        // The address is not echoed: a malformed one may hold a password.
        Log::Warning("[CloudStore] the cloud service address is not used: " + why + "; playing without the cloud");
        return std::make_unique<AbsentCloudStore>();
    }
    auto store = std::make_unique<HttpCloudStore>(HttpCloudStore::Options{url});
    Log::Info("[CloudStore] cloud service at " + store->url() + (store->IsAvailable() ? ", signed in as " + store->UserId() : ", not signed in"));
    return store;
}

HttpClient& Services::http() {
    if (!http_) http_ = MakeHttp();
    return *http_;
}

NetworkReachability& Services::reachability() {
    // http() makes the client if there is none yet, so the notifier starts with a pointer that is
    // not null.
    if (!reachability_) reachability_ = MakeReachability(&http());
    return *reachability_;
}

CloudStore& Services::cloud() {
    if (!cloud_) cloud_ = MakeCloud();
    return *cloud_;
}

void Services::InstallHttp(std::unique_ptr<HttpClient> client) {
    // A system notifier probes through the client: move it over before the old one goes.
    if (auto* sys = dynamic_cast<SystemNetworkReachability*>(reachability_.get())) sys->SetHttp(client.get());
    http_ = std::move(client);
}
void Services::InstallReachability(std::unique_ptr<NetworkReachability> r) { reachability_ = std::move(r); }
void Services::InstallCloud(std::unique_ptr<CloudStore> store) { cloud_ = std::move(store); }

// A service nobody has asked for is still null and is skipped, not created, here. The notifier
// gets unscaled time, so its intervals do not follow the game's time scale.
void Services::OnFrameEnd() {
    if (http_) http_->Poll();
    if (reachability_) reachability_->Poll(Time::unscaledDeltaTime);
    if (cloud_) cloud_->Poll();
}

}  // namespace engine
