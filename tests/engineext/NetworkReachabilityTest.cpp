/*
 * Checks when reachability changes reach their listeners, using a notifier set by hand and the
 * system one, and that the offline setting leaves the services absent. The first test steps an
 * Engine, which drives the installed notifier; the second has no Engine and calls Poll itself on
 * the notifier and its HTTP client. Listeners hear of changes in state, not of each poll.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/services/AbsentNetworkReachability.h"
#include "engine/services/ManualNetworkReachability.h"
#include "engine/services/ScriptedHttpClient.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/services/SystemNetworkReachability.h"

using namespace engine;

TEST(NetworkReachabilityTest, NotifiesChangesOnTheFrameLoopOnlyWhileStarted) {
    Engine eng;
    auto manual = std::make_unique<ManualNetworkReachability>(false, false);
    auto* net = manual.get();
    Services::Get().InstallReachability(std::move(manual));
    std::vector<std::string> seen;
    int a = Services::Reachability().AddConnectivityListener([&](bool on) { seen.push_back(on ? "net on" : "net off"); });
    Services::Reachability().AddReachabilityListener([&](bool on) { seen.push_back(on ? "host on" : "host off"); });

    net->Set(true, true);
    eng.Step();
    EXPECT_TRUE(seen.empty());  // the notifier is off
    net->Start();
    eng.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"net on", "host on"}));
    eng.StepFrames(3);
    EXPECT_EQ(seen.size(), 2u);  // no change, no notification
    net->Set(true, false);
    eng.Step();
    EXPECT_EQ(seen.back(), "host off");
    Services::Reachability().RemoveListener(a);
    net->Set(false, false);
    eng.Step();
    // The host was already off and the connectivity listener is gone, so the count stays at three:
    // net on, host on, host off.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FALSE(Services::Reachability().IsConnected());
}

// The system notifier: connectivity from the interfaces, the host from the probe address.
TEST(NetworkReachabilityTest, SystemNotifierProbesTheHostPeriodically) {
    ScriptedHttpClient http([](const HttpRequest&) { HttpResponse r; r.ok = true; r.status = 200; return r; });
    SystemNetworkReachability net(&http, "http://probe.test/");
    std::vector<bool> host;
    net.AddReachabilityListener([&](bool on) { host.push_back(on); });
    net.Start();
    // The order of these calls matters: the first sends the probe, http.Poll delivers its answer,
    // and the second net.Poll lets the notifier act on it.
    net.Poll(0.016f);
    http.Poll();
    net.Poll(0.016f);
    const bool up = SystemNetworkReachability::InterfacesUp();
    EXPECT_EQ(net.IsConnected(), up);
    EXPECT_EQ(net.IsHostReachable(), up);
    if (!up) GTEST_SKIP() << "this machine has no network interface up; the probe is not sent";
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].method, "HEAD");
    EXPECT_EQ(host, std::vector<bool>{true});

    http.handler = [](const HttpRequest&) { return HttpResponse{}; };  // the host goes away
    // These 10 s fall short of the interval; a full PROBE_SECONDS on top is then sure to complete
    // it.
    net.Poll(10.0f);
    EXPECT_EQ(http.requests.size(), 1u);  // not before the probe interval
    net.Poll(SystemNetworkReachability::PROBE_SECONDS);
    http.Poll();
    net.Poll(0.016f);
    EXPECT_FALSE(net.IsHostReachable());
    EXPECT_EQ(host, (std::vector<bool>{true, false}));
    net.Stop();
}

TEST(NetworkReachabilityTest, OfflineSettingMakesEveryServiceAbsent) {
    // The overrides are in place before the Engine is built, and a cloud address is set to show
    // that offline wins over a configured service. They outlast the Engine, so they are cleared at
    // the end.
    Settings::Override(Settings::OFFLINE, "true");
    Settings::Override(Settings::CLOUD_SERVICE_URL, "http://127.0.0.1:8080");
    {
        Engine eng;
        EXPECT_TRUE(Services::Http().IsAbsent());
        EXPECT_TRUE(Services::Reachability().IsAbsent());
        EXPECT_FALSE(Services::Reachability().IsConnected());
        EXPECT_FALSE(Services::Cloud().IsAvailable());
    }
    Settings::ClearOverrides();
}
