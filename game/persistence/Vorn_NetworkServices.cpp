/*
 * Keeps isInternetActive and isHostReachable up to date for the rest of the game. isInternetActive
 * has two writers, the web probe and the platform's connectivity listener, and the latest one
 * counts; isHostReachable comes from its listener alone. Both forms of the check share the Probe
 * coroutine and differ in what they do with its answer.
 */
#include "game/persistence/Vorn_NetworkServices.h"

#include "engine/core/Log.h"
#include "engine/services/Services.h"

namespace VornBase {

using engine::Services;

void Vorn_NetworkServices::AppendConsole(const std::string& line) {
    if (console) console->text += line;
}

void Vorn_NetworkServices::CheckIfInternetConnectionAvailable() {
    engine::Ref<Vorn_NetworkServices> self(this);
    StartCoroutine(Probe([self](bool ok) {
        if (self) self->isInternetActive = ok;
    }));
}

// Since no field changes, SaveCloudData still depends on the other overload or the listener to set
// isInternetActive.
void Vorn_NetworkServices::CheckIfInternetConnectionAvailable(std::function<void(bool)> action) {
    StartCoroutine(Probe([action = std::move(action)](bool ok) {
        if (ok) engine::Log::Info("Internet Connection Success");
        else engine::Log::Info("Internet Connection Error");
        if (action) action(ok);
    }));
}

// Calls `report` once on either path. With no address or no HTTP service that happens without
// waiting; otherwise the coroutine resumes when the request is done, and a failed request reports
// false.
engine::Routine Vorn_NetworkServices::Probe(std::function<void(bool)> report) {
    const std::string address = Services::ProbeAddress();
    // Offline, or nothing to ask: not connected, at once and without a request.
    if (address.empty() || Services::Http().IsAbsent()) {
        report(false);
        co_return;
    }
    engine::HttpRequest request;
    request.url = address;
    auto op = Services::Http().Fetch(request);
    // Named, not a temporary in the co_await: g++ 12 mishandles captured temporaries there.
    const engine::WaitUntil answered{[op] { return op->isDone; }};
    co_await answered;
    report(op->response.ok);
}

void Vorn_NetworkServices::NotifierOn() { Services::Reachability().Start(); }
void Vorn_NetworkServices::NotifierOff() { Services::Reachability().Stop(); }

void Vorn_NetworkServices::OnEnable() {
    auto& net = Services::Reachability();
    engine::Ref<Vorn_NetworkServices> self(this);
    connectivityToken_ = net.AddConnectivityListener([self](bool on) {
        if (!self) return;
        self->isInternetActive = on;
        self->AppendConsole(std::string("\nisInternetActive: ") + (on ? "True" : "False"));
    });
    reachabilityToken_ = net.AddReachabilityListener([self](bool on) {
        if (!self) return;
        self->isHostReachable = on;
        self->AppendConsole(std::string("\nisHostReachable: ") + (on ? "True" : "False"));
    });
}

void Vorn_NetworkServices::OnDisable() {
    // Without a running engine there is no notifier left to deregister from.
    if (!engine::Engine::Current()) return;
    auto& net = Services::Reachability();
    net.RemoveListener(connectivityToken_);
    net.RemoveListener(reachabilityToken_);
    connectivityToken_ = reachabilityToken_ = 0;
}

void Vorn_NetworkServices::Start() {
    if (startNotifier) NotifierOn();
}

// Probes on losing focus as well as on gaining it, since the connection may have changed while the
// game was in the background.
void Vorn_NetworkServices::OnApplicationFocus(bool) { CheckIfInternetConnectionAvailable(); }

}  // namespace VornBase
