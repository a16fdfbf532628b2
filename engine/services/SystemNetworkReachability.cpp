/*
 * Tracks connection and host reachability by polling: Poll adds up real time, runs Check on the
 * interfaces, sends a HEAD probe when one is due, then notifies of changes. The probe's answer
 * arrives through a callback that updates reachable_, and Poll reports the change. Poll does
 * nothing until Start has been called.
 */
#include "engine/services/SystemNetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "engine/services/HttpClient.h"
#include "engine/services/WebAddress.h"

namespace engine {

SystemNetworkReachability::SystemNetworkReachability(HttpClient* http, std::string probeAddress)
    : http_(http), probe_(std::move(probeAddress)) {
    WebAddress a;
    probeIsLocal_ = WebAddress::Parse(probe_, a) && WebAddress::IsLoopbackHost(a.host);
}

// The callback captures this, so a probe in flight must be cancelled before the object goes.
SystemNetworkReachability::~SystemNetworkReachability() {
    if (probing_ && http_) http_->Cancel(probeId_);
}

bool SystemNetworkReachability::InterfacesUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING)) continue;
        const int family = i->ifa_addr->sa_family;
        up = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}

// Before the first Check the cached flag means nothing yet, so the interfaces are asked directly.
bool SystemNetworkReachability::IsConnected() const { return checked_ ? connected_ : probeIsLocal_ || InterfacesUp(); }

void SystemNetworkReachability::Start() {
    NetworkReachability::Start();
    // Listeners are taken to have heard "not connected", so a device that is online causes a
    // notification on the first Poll.
    toldConnected_ = toldReachable_ = false;
    sinceCheck_ = CHECK_SECONDS;  // check on the next Poll
    sinceProbe_ = PROBE_SECONDS;
}

void SystemNetworkReachability::Stop() {
    NetworkReachability::Stop();
    if (probing_ && http_) http_->Cancel(probeId_);
    probing_ = false;
}

void SystemNetworkReachability::SetHttp(HttpClient* http) {
    if (probing_ && http_) http_->Cancel(probeId_);
    probing_ = false;
    http_ = http;
}

// With a probe address and a client, Check can clear reachable_ but not set it; setting it is left
// to the probe's answer.
void SystemNetworkReachability::Check() {
    connected_ = probeIsLocal_ || InterfacesUp();
    checked_ = true;
    if (probe_.empty() || !http_) reachable_ = connected_;
    if (!connected_) reachable_ = false;
}

void SystemNetworkReachability::Poll(float realDt) {
    if (!IsRunning()) return;
    sinceCheck_ += realDt;
    sinceProbe_ += realDt;
    if (sinceCheck_ >= CHECK_SECONDS) {
        sinceCheck_ = 0;
        Check();
    }
    if (connected_ && !probe_.empty() && http_ && !probing_ && sinceProbe_ >= PROBE_SECONDS) {
        sinceProbe_ = 0;
        probing_ = true;
        HttpRequest r;
        r.method = "HEAD";
        r.url = probe_;
        r.timeoutSeconds = 10;
        probeId_ = http_->Send(std::move(r), [this](const HttpResponse& resp) {
            probing_ = false;
            // The connection may have dropped while the probe was under way.
            reachable_ = resp.ok && connected_;
        });
    }
    if (connected_ != toldConnected_) NotifyConnectivity(toldConnected_ = connected_);
    if (reachable_ != toldReachable_) NotifyReachability(toldReachable_ = reachable_);
}

}  // namespace engine
