#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/services/AbsentHttpClient.h"
#include "engine/services/CurlHttpClient.h"
#include "engine/services/ScriptedHttpClient.h"
#include "engine/services/Services.h"
#include "tests/common/TestHttpServer.h"

using namespace engine;

namespace {
using testsupport::TestReply;
using testsupport::TestRequest;

// /ok -> 200 "hello", /missing -> 404, /slow -> answers after 2 s (or at Stop), /echo -> 200 with
// the body received, /big -> 200 with a body larger than the client accepts.
struct RoutedServer {
    TestReply Reply(const TestRequest& r) {
        if (r.path == "/missing") return {404, "no"};
        if (r.path == "/echo") return {200, r.body};
        if (r.path == "/big") return {200, std::string(5u << 20, 'x')};
        if (r.path == "/slow") {
            std::unique_lock lock(server.mutex());
            server.cv.wait_for(lock, std::chrono::seconds(2), [&] { return server.stopping(); });
        }
        return {200, "hello"};
    }
    testsupport::TestHttpServer server{[this](const TestRequest& r) { return Reply(r); }};
};

// Sets just the address and the time limit; the method, headers and body keep the defaults of
// HttpRequest.
HttpRequest Req(const std::string& url, float timeout = 5.0f) {
    HttpRequest r;
    r.url = url;
    r.timeoutSeconds = timeout;
    return r;
}

// Steps frames (with a little real time between them) until `done` or a few seconds pass.
template <class Fn>
bool StepUntil(Engine& eng, Fn done, double seconds = 5.0) {
    // The condition is tested before the clock, so work finished by the last step still counts
    // even when that step ran past the deadline.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        eng.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
}  // namespace

TEST(HttpClientTest, CurlAnswersOnTheMainThreadInAFrameAndReportsErrors) {
    RoutedServer routed;
    auto& server = routed.server;
    if (server.port == 0) GTEST_SKIP() << "cannot open a loopback port for the test server";
    Engine eng;
    Services::Get().InstallHttp(std::make_unique<CurlHttpClient>());
    HttpClient& http = Services::Http();

    auto ok = http.Fetch(Req(server.Url("/ok")));
    auto missing = http.Fetch(Req(server.Url("/missing")));
    HttpRequest post = Req(server.Url("/echo"));
    post.method = "POST";
    post.body = R"({"a":1})";
    auto echo = http.Fetch(post);
    bool calledInline = false;
    http.Get(server.Url("/ok"), 5, [&](const HttpResponse&) { calledInline = true; });
    EXPECT_FALSE(calledInline);  // never from inside Send
    const auto mainThread = std::this_thread::get_id();
    std::thread::id calledOn;
    http.Get(server.Url("/ok"), 5, [&](const HttpResponse&) { calledOn = std::this_thread::get_id(); });

    ASSERT_TRUE(StepUntil(eng, [&] { return ok->isDone && missing->isDone && echo->isDone; }));
    EXPECT_TRUE(ok->response.ok);
    EXPECT_EQ(ok->response.status, 200);
    EXPECT_EQ(ok->response.body, "hello");
    EXPECT_FALSE(missing->response.ok);
    EXPECT_EQ(missing->response.status, 404);
    EXPECT_EQ(missing->response.error, "HTTP status 404");
    EXPECT_TRUE(echo->response.ok);
    EXPECT_EQ(echo->response.body, R"({"a":1})");
    ASSERT_TRUE(StepUntil(eng, [&] { return http.PendingCount() == 0; }));
    EXPECT_EQ(calledOn, mainThread);
}

TEST(HttpClientTest, CurlTimesOutRefusesOtherSchemesAndCapsAnswers) {
    RoutedServer routed;
    auto& server = routed.server;
    if (server.port == 0) GTEST_SKIP() << "cannot open a loopback port for the test server";
    Engine eng;
    Services::Get().InstallHttp(std::make_unique<CurlHttpClient>());
    HttpClient& http = Services::Http();

    auto slow = http.Fetch(Req(server.Url("/slow"), 0.3f));
    auto file = http.Fetch(Req("file:///etc/passwd"));
    auto empty = http.Fetch(Req(""));
    auto big = http.Fetch(Req(server.Url("/big")));
    auto plain = http.Fetch(Req("http://example.com/"));  // readable on the way: refused
    HttpRequest smuggle = Req(server.Url("/ok"));
    smuggle.headers = {{"X-A", "1\r\nX-Injected: 2"}};
    auto header = http.Fetch(smuggle);
    const auto start = std::chrono::steady_clock::now();
    const bool allDone = StepUntil(eng, [&] { return slow->isDone && file->isDone && empty->isDone && big->isDone && header->isDone; });
    ASSERT_TRUE(allDone) << slow->isDone << file->isDone << empty->isDone << big->isDone << header->isDone;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800));
    EXPECT_TRUE(slow->response.timedOut);
    EXPECT_FALSE(slow->response.ok);
    EXPECT_EQ(file->response.error, "only http and https addresses are fetched");
    EXPECT_EQ(empty->response.error, "no address");
    EXPECT_EQ(big->response.error, "answer too large");
    EXPECT_FALSE(header->response.ok);
    ASSERT_TRUE(StepUntil(eng, [&] { return plain->isDone; }));
    EXPECT_NE(plain->response.error.find("only used on this machine"), std::string::npos) << plain->response.error;

    // A cancelled request never calls back; a closed port is a plain failure.
    bool called = false;
    uint64_t id = http.Get(server.Url("/slow"), 5, [&](const HttpResponse&) { called = true; });
    http.Cancel(id);
    auto refused = http.Fetch(Req("http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort()) + "/"));
    ASSERT_TRUE(StepUntil(eng, [&] { return refused->isDone; }));
    EXPECT_FALSE(refused->response.ok);
    EXPECT_EQ(refused->response.status, 0);
    eng.StepFrames(3);
    EXPECT_FALSE(called);
}

TEST(HttpClientTest, AbsentAndScriptedClientsAnswerOnTheNextFrame) {
    Engine eng;
    Services::Get().InstallHttp(std::make_unique<AbsentHttpClient>());
    auto op = Services::Http().Fetch(Req("http://example.invalid/"));
    EXPECT_FALSE(op->isDone);
    eng.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(op->response.error, "no network");
    EXPECT_TRUE(Services::Http().IsAbsent());

    auto scripted = std::make_unique<ScriptedHttpClient>([](const HttpRequest& r) {
        HttpResponse a;
        a.ok = r.url.ends_with("/api/ip");
        a.status = a.ok ? 200 : 500;
        a.body = R"({"unixtime": 1709618889})";
        return a;
    });
    // Services takes ownership in the move, so a raw pointer is kept to read the recorded
    // requests; it is valid while this client stays installed.
    auto* s = scripted.get();
    Services::Get().InstallHttp(std::move(scripted));
    auto t = Services::Http().Fetch(Req("http://time/api/ip"));
    eng.Step();
    EXPECT_TRUE(t->response.ok);
    ASSERT_EQ(s->requests.size(), 1u);
    EXPECT_EQ(s->requests[0].method, "GET");
}
