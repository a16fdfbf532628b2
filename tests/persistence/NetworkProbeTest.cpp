// The connection probe and the network time against a real HTTP server on this machine: a good
// answer, an error status, an answer that is not what was asked for, and no answer at all.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/services/CurlHttpClient.h"
#include "engine/services/ManualNetworkReachability.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/ui/UI.h"
#include "game/persistence/Vorn_NetworkServices.h"
#include "game/persistence/WorldTimeAPI.h"
#include "tests/common/TestHttpServer.h"

using namespace engine;
using namespace VornBase;
using testsupport::TestReply;
using testsupport::TestRequest;

namespace {

// Garbage comes with status 200, which separates the two users of the server: the probe takes it
// as connected, while the time reading has to refuse it.
enum class Answer { Good, ServerError, Garbage, None };

// One server runs for a whole test. Its handler looks at `answer` on each request, so a test
// changes the server's behaviour by assigning the field before it starts the next round.
class NetworkProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEchoToStderr(false);
        logToken = Log::AddListener([this](LogLevel, const std::string& m) { logged.push_back(m); });
        // One second, well inside the three that RunUntil allows, so that an unanswered request
        // fails while frames are still running.
        Settings::Override(Settings::HTTP_TIMEOUT, "1");
    }
    void TearDown() override {
        // The engine goes first, then the listener. `logged` is declared after `eng` and would be
        // destroyed before it, so neither may be left to write to it.
        eng.reset();
        Log::RemoveListener(logToken);
        Log::SetEchoToStderr(true);
        Settings::ClearOverrides();
    }
    TestReply Reply(const TestRequest&) const {
        switch (answer) {
            // Both fields name the same instant: 07:08:09 at +01:00 is 06:08:09 UTC, which is
            // 1709618889.
            case Answer::Good: return {200, R"({"datetime":"2024-03-05T07:08:09.123456+01:00","unixtime":1709618889})"};
            case Answer::ServerError: return {500, R"({"error":"down"})"};
            case Answer::Garbage: return {200, "<html>not json"};
            case Answer::None: return {0, "", true};
        }
        return {};
    }
    // Frames with a little real time for the answer, until `done` or 3 s.
    template <class Fn>
    void RunUntil(Fn done) {
        // Running out of time is not reported, so callers must check the state they waited for.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done() && std::chrono::steady_clock::now() < end) {
            eng->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Matches a whole message, not a part of one.
    bool Logged(const std::string& line) const { return std::find(logged.begin(), logged.end(), line) != logged.end(); }

    Answer answer = Answer::Good;
    // Declared after `answer`, which the handler reads, so the field exists before the server
    // starts and outlives it.
    testsupport::TestHttpServer server{[this](const TestRequest& r) { return Reply(r); }};
    std::unique_ptr<Engine> eng;
    std::vector<std::string> logged;
    int logToken = 0;
};

}  // namespace

TEST_F(NetworkProbeTest, TheProbeSaysConnectedOnlyForAnAnswerWithoutError) {
    Settings::Override(Settings::PROBE_ADDRESS, server.Url("/generate_204"));
    struct Case {
        Answer answer;
        bool connected;
    };
    for (const Case& c : {Case{Answer::Good, true}, Case{Answer::Garbage, true}, Case{Answer::ServerError, false},
                          Case{Answer::None, false}}) {
        SCOPED_TRACE(int(c.answer));
        answer = c.answer;
        // Otherwise a message from an earlier round could satisfy this round's check.
        logged.clear();
        eng = std::make_unique<Engine>();
        Services::Get().InstallHttp(std::make_unique<CurlHttpClient>());
        auto* net = GameObject::Create("Vorn_NetworkServices")->AddComponent<Vorn_NetworkServices>();
        std::optional<bool> told;
        net->CheckIfInternetConnectionAvailable([&](bool on) { told = on; });
        // Starts at the opposite of the expected value, so the probe itself must write the field.
        // For ServerError it begins true and has to turn false.
        net->isInternetActive = !c.connected;
        net->CheckIfInternetConnectionAvailable();
        // The second probe's routine takes its answer a frame after the request is done.
        RunUntil([&] { return told.has_value() && Services::Http().PendingCount() == 0 && net->isInternetActive == c.connected; });
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(*told, c.connected);
        EXPECT_EQ(net->isInternetActive, c.connected);
        EXPECT_TRUE(Logged(c.connected ? "Internet Connection Success" : "Internet Connection Error"));
    }
}

TEST_F(NetworkProbeTest, OfflineOrWithoutAPageTheProbeSaysNotConnectedAtOnceWithoutARequest) {
    for (bool offline : {true, false}) {
        Settings::Override(Settings::OFFLINE, offline ? "true" : "false");
        // The first round has a working page, so only the offline setting can stop the request.
        // The second is online with no address.
        Settings::Override(Settings::PROBE_ADDRESS, offline ? server.Url("/") : "");
        Settings::Override(Settings::CLOUD_SERVICE_URL, "");
        eng = std::make_unique<Engine>();
        auto* net = GameObject::Create("Vorn_NetworkServices")->AddComponent<Vorn_NetworkServices>();
        std::optional<bool> told;
        net->CheckIfInternetConnectionAvailable([&](bool on) { told = on; });
        // An empty optional does not equal false, so this also proves that the callback ran inside
        // the call.
        EXPECT_EQ(told, false);  // before any frame
    }
    EXPECT_EQ(server.requests, 0);
}

TEST_F(NetworkProbeTest, NotificationsSetTheFieldsAndWriteTheConsoleAndFocusProbesAgain) {
    Settings::Override(Settings::PROBE_ADDRESS, server.Url("/"));
    eng = std::make_unique<Engine>();
    Services::Get().InstallHttp(std::make_unique<CurlHttpClient>());
    auto manual = std::make_unique<ManualNetworkReachability>(true, true);
    // Ownership moves to the services below; this pointer is kept to change the state later.
    auto* reach = manual.get();
    Services::Get().InstallReachability(std::move(manual));
    auto* net = GameObject::Create("Vorn_NetworkServices")->AddComponent<Vorn_NetworkServices>();
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* console = CreateUIObject("Console", canvas->transform())->AddComponent<Text>();
    net->console = console;
    net->NotifierOn();
    eng->Step();
    EXPECT_TRUE(net->isInternetActive);
    EXPECT_TRUE(net->isHostReachable);
    reach->Set(false, false);
    eng->Step();
    EXPECT_FALSE(net->isInternetActive);
    EXPECT_FALSE(net->isHostReachable);
    // Each notification appends two lines, each led by its line break, hence the empty first line.
    EXPECT_EQ(console->text, "\nisInternetActive: True\nisHostReachable: True\nisInternetActive: False\nisHostReachable: False");
    // With notifications off and reachability still false, only the probe can turn the field true
    // again.
    net->NotifierOff();

    eng->SetFocus(true);  // coming back to the game asks again
    RunUntil([&] { return net->isInternetActive; });
    EXPECT_TRUE(net->isInternetActive);
    // Exactly one: the notifications sent no request of their own.
    EXPECT_EQ(server.requests, 1);
}

TEST_F(NetworkProbeTest, TheTimeIsTakenOnlyFromAGoodAnswer) {
    Settings::Override(Settings::TIME_SERVICE_HOST, server.Url("/"));
    struct Case {
        Answer answer;
        bool loaded;
    };
    for (const Case& c : {Case{Answer::Good, true}, Case{Answer::ServerError, false}, Case{Answer::Garbage, false},
                          Case{Answer::None, false}}) {
        SCOPED_TRACE(int(c.answer));
        answer = c.answer;
        eng = std::make_unique<Engine>();
        Services::Get().InstallHttp(std::make_unique<CurlHttpClient>());
        auto* api = GameObject::Create("WorldTimeAPI")->AddComponent<WorldTimeAPI>();
        const DateTime before = api->_currentDateTime;
        // The pending count is also zero before anything is sent, so a frame runs first to let the
        // request start. The one after the wait lets the component take the answer.
        eng->Step();
        RunUntil([&] { return Services::Http().PendingCount() == 0; });
        eng->Step();
        EXPECT_EQ(api->IsTimeLodaed, c.loaded);
        if (c.loaded) {
            // The clock time stays as written, with the fraction dropped and no shift to UTC,
            // which would give 06:08:09.
            EXPECT_EQ(WorldTimeAPI::Format(api->_currentDateTime), "2024-03-05 07:08:09");
            EXPECT_EQ(api->_currentUnixTime, 1709618889);
        } else {
            // A failed reading must leave the earlier time untouched, not clear it.
            EXPECT_EQ(api->_currentDateTime, before);
        }
    }
}
