#include "engine/services/Services.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/AbsentCloudStore.h"
#include "engine/services/AbsentHttpClient.h"
#include "engine/services/AbsentNetworkReachability.h"
#include "engine/services/CurlHttpClient.h"
#include "engine/services/RedisCloudStore.h"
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
    return std::make_unique<SystemNetworkReachability>(http, Settings::Get(Settings::PROBE_ADDRESS));
}

std::unique_ptr<CloudStore> Services::MakeCloud() {
    const std::string address = Settings::Get(Settings::CLOUD_STORE_ADDRESS);
    if (Settings::GetBool(Settings::OFFLINE) || address.empty()) return std::make_unique<AbsentCloudStore>();
    std::string why;
    auto options = RedisCloudStore::ParseAddress(address, &why);
    if (!options) {
        // The address is not echoed: a malformed one may hold a password.
        Log::Warning("[CloudStore] the cloud store address is not usable (" + why + "); playing without the cloud");
        return std::make_unique<AbsentCloudStore>();
    }
    options->password = Settings::Get(Settings::CLOUD_STORE_PASSWORD);
    const std::string ns = Settings::Get(Settings::CLOUD_STORE_NAMESPACE);
    if (!ns.empty()) options->hash = ns;
    Log::Info("[CloudStore] Redis at " + options->host + ":" + std::to_string(options->port) +
              (options->password.empty() ? "" : " with a password"));
    return std::make_unique<RedisCloudStore>(std::move(*options));
}

HttpClient& Services::http() {
    if (!http_) http_ = MakeHttp();
    return *http_;
}

NetworkReachability& Services::reachability() {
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

void Services::OnFrameEnd() {
    if (http_) http_->Poll();
    if (reachability_) reachability_->Poll(Time::unscaledDeltaTime);
    if (cloud_) cloud_->Poll();
}

}  // namespace engine
