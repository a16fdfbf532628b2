// The service against one real redis-server: accounts, the save's compare-and-set, change feeds
// across instances, limits, and Redis going away mid-write.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CloudHarness.h"

using namespace cloudtest;
using nlohmann::json;

namespace {

// All tests in the suite share one Redis and two service instances, so what one test stores is
// still there for the next. Tests stay apart only by taking their own user names. The first
// instance runs with small limits, 3 failed logins per user and 40 writes per minute, and the
// tests that count refusals depend on those numbers. The second is given no such options.
class CloudService : public ::testing::Test {
protected:
    // Redis has to exist first because both instances are handed it. The short poll time-out keeps
    // a poll with nothing to report from holding up the run.
    static void SetUpTestSuite() {
        redis = new RedisSetup(1);
        cloud = new Cloud(*redis, {"--poll-timeout", "2", "--login-failures-per-user", "3", "--writes-per-minute", "40"});
        second = new Cloud(*redis, {"--poll-timeout", "2"});
    }
    // Reverse order of creation: both services stop before the Redis they use.
    static void TearDownTestSuite() {
        delete second;
        delete cloud;
        delete redis;
    }
    // The counter separates names within a run and the process id separates runs. Results must
    // stay valid user names, at most 32 characters: the modulo caps the id at five digits, so
    // "mallory" gives something like "mallory-12345-7", 15 characters. Stems must be lower case
    // too.
    static std::string Unique(const std::string& stem) {
        static int n = 0;
        return stem + "-" + std::to_string(::getpid() % 100000) + "-" + std::to_string(++n);
    }
    static RedisSetup* redis;
    static Cloud* cloud;
    static Cloud* second;
};
RedisSetup* CloudService::redis = nullptr;
Cloud* CloudService::cloud = nullptr;
Cloud* CloudService::second = nullptr;

TEST_F(CloudService, RegisterLoginLogoutAndWrongPasswords) {
    const std::string user = Unique("ann");
    const std::string first = cloud->Register(user, "s3cret-pass");
    EXPECT_EQ(cloud->Get(first).status, 200);

    Reply again = cloud->Call("POST", "/v1/register", json{{"user", user}, {"password", "another-pass"}}.dump());
    EXPECT_EQ(again.status, 409);
    // Searching for "pass" catches both an echoed "another-pass" and the field name "password".
    EXPECT_EQ(again.body.find("pass"), std::string::npos) << again.body;

    Reply wrong = cloud->Call("POST", "/v1/login", json{{"user", user}, {"password", "s3cret-pasS"}}.dump());
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.Json()["error"], "wrong user name or password");
    Reply nobody = cloud->Call("POST", "/v1/login", json{{"user", Unique("nobody")}, {"password", "s3cret-pass"}}.dump());
    EXPECT_EQ(nobody.status, 401);
    // An unknown name and a wrong password must give the same bytes, otherwise the login reply
    // would tell which names are registered.
    EXPECT_EQ(nobody.body, wrong.body);

    const std::string token = cloud->Login(user, "s3cret-pass");
    // A login issues a further token and does not replace the one from registration, so both are
    // valid until one is logged out.
    EXPECT_NE(token, first);
    EXPECT_EQ(cloud->Call("POST", "/v1/logout", "", token).status, 200);
    EXPECT_EQ(cloud->Get(token).status, 401);
    EXPECT_EQ(cloud->Get(first).status, 200);  // logging out one device leaves the other signed in

    // Redis holds only the token's hash.
    EXPECT_EQ(redis->nodes[0]->Cli("--scan --pattern '*" + first + "*'"), "");
}

TEST_F(CloudService, BadAccountRequestsAreRefusedWithAReason) {
    struct Case {
        std::string body;
        int status;
    } cases[] = {
        {R"({"user":"Upper","password":"password1"})", 400},
        {R"({"user":"ab","password":"password1"})", 400},
        {R"({"user":"bad name","password":"password1"})", 400},
        {R"({"user":"okname","password":"short"})", 400},
        {R"({"user":"okname"})", 400},
        {R"({"user":1,"password":"password1"})", 400},
        {R"(["okname","password1"])", 400},
        {"{not json", 400},
    };
    for (const auto& c : cases) {
        Reply r = cloud->Call("POST", "/v1/register", c.body);
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_TRUE(r.Json().contains("error")) << r.body;
    }
    // A known path with the wrong method answers 405, not 404.
    EXPECT_EQ(cloud->Call("GET", "/v1/register").status, 405);
}

TEST_F(CloudService, FailedLoginsAreLimitedPerUser) {
    const std::string user = Unique("guess");
    cloud->Register(user);
    // The three tries match --login-failures-per-user 3 in SetUpTestSuite; change the two
    // together.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cloud->Call("POST", "/v1/login", json{{"user", user}, {"password", "wrong-one"}}.dump()).status, 401);
    // The fourth try gets 429 instead of a verdict on its password, so even the right one would
    // have to wait.
    Reply limited = cloud->Call("POST", "/v1/login", json{{"user", user}, {"password", "password1"}}.dump());
    EXPECT_EQ(limited.status, 429);
    EXPECT_GE(std::stoi(limited.headers["retry-after"]), 1);
}

TEST_F(CloudService, TwoDevicesCompareAndSetAndNeverOverwriteUnseen) {
    const std::string user = Unique("two");
    // The phone talks to one instance and the tablet to the other, so they can only agree through
    // Redis, not through an instance's memory.
    const std::string phone = cloud->Register(user), tablet = second->Login(user);
    Reply fresh = cloud->Get(phone);
    // An account without a save reads as version 0, which is what its first write must name. The
    // extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(fresh.Json(), (json{{"version", 0}, {"values", json::object()}}));

    EXPECT_EQ(cloud->Put(phone, 0, {{"gametestv3", R"({"actualLevel":4})"}}).Json()["version"], 1);
    // The tablet still names version 0 while the store is at 1, so nothing is written. The 409
    // carries the current version and values, enough to merge and retry without another read.
    Reply conflict = second->Put(tablet, 0, {{"gametestv3", R"({"actualLevel":2})"}});
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(conflict.Json()["version"], 1);
    EXPECT_EQ(conflict.Json()["values"]["gametestv3"], R"({"actualLevel":4})");

    // The tablet merges what it was shown and writes on top of it.
    EXPECT_EQ(second->Put(tablet, 1, {{"gametestv3", R"({"actualLevel":5})"}, {"note", "not json at all"}}).Json()["version"], 2);
    // Values come back as the strings that were sent, so one that is not JSON is as good as one
    // that is.
    EXPECT_EQ(cloud->Get(phone).Json(),
              (json{{"version", 2}, {"values", {{"gametestv3", R"({"actualLevel":5})"}, {"note", "not json at all"}}}}));
    // A write replaces the whole set of values.
    EXPECT_EQ(cloud->Put(phone, 2, {{"note", "only"}}).status, 200);
    EXPECT_EQ(cloud->Get(tablet).Json()["values"], (json{{"note", "only"}}));
}

TEST_F(CloudService, APlayerReachesNothingOfAnother) {
    const std::string alice = Unique("alice"), mallory = Unique("mallory");
    const std::string at = cloud->Register(alice), mt = cloud->Register(mallory);
    ASSERT_EQ(cloud->Put(at, 0, {{"gametestv3", "alice's"}}).status, 200);
    EXPECT_EQ(cloud->Get(mt).Json()["values"], json::object());
    // Version 1 is where alice's save stands, so this write would succeed if the version were
    // compared with hers.
    EXPECT_EQ(cloud->Put(mt, 1, {{"gametestv3", "mallory's"}}).status, 409);  // her own version 0, not alice's
    // The token alone selects the account; a user named in the query is ignored.
    EXPECT_EQ(cloud->Call("GET", "/v1/save?user=" + alice, "", mt).Json()["values"], json::object());
    EXPECT_EQ(cloud->Call("GET", "/v1/save/../" + alice, "", mt).status, 404);
    EXPECT_EQ(cloud->Get(at).Json()["values"]["gametestv3"], "alice's");
    // A forged or damaged token reaches nobody.
    for (const std::string& bad : {std::string("x"), at.substr(0, 42) + (at[42] == 'A' ? "B" : "A"), at + "A", std::string(43, '-')})
        EXPECT_EQ(cloud->Get(bad).status, 401) << bad;
    // The token is valid here, so the 401 comes from the Basic scheme in front of it.
    EXPECT_EQ(cloud->Call("GET", "/v1/save", "", "", {{"Authorization", "Basic " + at}}).status, 401);
}

TEST_F(CloudService, ARemovedAccountsTokenAnswers401EvenAfterTheNameIsTakenAgain) {
    const std::string user = Unique("gone");
    const std::string token = cloud->Register(user);
    // Deletes the account's key directly in Redis, without going through the service, while the
    // client keeps its token.
    redis->nodes[0]->Cli("del 'trinket-trio:{" + user + "}'");
    EXPECT_EQ(cloud->Get(token).status, 401);
    cloud->Register(user, "new-owner-pass");
    EXPECT_EQ(cloud->Get(token).status, 401);
    // Version 0 would fit the new owner's empty save, so only the refusal of the old token keeps
    // this write out.
    EXPECT_EQ(cloud->Put(token, 0, {{"k", "v"}}).status, 401);
}

TEST_F(CloudService, SaveLimitsAnswerCleanly) {
    const std::string token = cloud->Register(Unique("limits"));
    // Keys k0 to k16 with ordinary values, so nothing but their number can cause the refusal.
    json seventeen = json::object();
    for (int i = 0; i < 17; ++i) seventeen["k" + std::to_string(i)] = "v";
    struct Case {
        std::string body;
        int status;
    } cases[] = {
        {json{{"version", 0}, {"values", seventeen}}.dump(), 400},
        {R"({"version":0,"values":{"k":1}})", 400},
        {R"({"version":-1,"values":{}})", 400},
        {R"({"version":"0","values":{}})", 400},
        {R"({"version":0})", 400},
        {R"({"version":0,"values":{"":"v"}})", 400},
        {"{\"version\":0,\"values\":{\"k\":\"\xff\xfe\"}}", 400},
        {R"({"version":0,"values":{"k":"\udc00"}})", 400},
        {R"({"version":0,"values":{"k":"\ud83c\udfb2 ok"}})", 200},
    };
    for (const auto& c : cases) EXPECT_EQ(cloud->Call("PUT", "/v1/save", c.body, token).status, c.status) << c.body;
    EXPECT_EQ(cloud->Get(token).Json()["values"]["k"], "\xf0\x9f\x8e\xb2 ok");
}

TEST_F(CloudService, WritesArePacedPerPlayer) {
    const std::string token = cloud->Register(Unique("busy")), other = cloud->Register(Unique("calm"));
    int version = 0, limited = 0;
    // The version moves only on a 200, so each try names the stored version and can't fail with
    // 409. With a limit of 40, tries 0 to 39 succeed and 40 to 44 are refused. The exact counts
    // rely on the loop finishing well within a minute.
    for (int i = 0; i < 45; ++i) {
        Reply r = cloud->Put(token, uint64_t(version), {{"n", std::to_string(i)}});
        if (r.status == 200) ++version;
        if (r.status == 429) {
            ++limited;
            EXPECT_GE(std::stoi(r.headers["retry-after"]), 1);
        }
    }
    EXPECT_EQ(version, 40);
    EXPECT_EQ(limited, 5);
    // A second player can still write at once, so the limit is counted per player and not per
    // instance.
    EXPECT_EQ(cloud->Put(other, 0, {{"n", "1"}}).status, 200);
}

TEST_F(CloudService, ALongPollWakesOnTheOtherDevicesWriteThroughAnotherInstance) {
    const std::string user = Unique("poll");
    const std::string phone = cloud->Register(user), tablet = second->Login(user);
    Reply woken;
    // The save is at version 0, so since=0 has nothing newer to return and the request is held
    // open.
    std::thread waiter([&] { woken = second->Call("GET", "/v1/changes?since=0", "", tablet); });
    // Gives the poll time to reach the service; otherwise the write could land first and the poll
    // would answer at once without being woken.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto wrote = std::chrono::steady_clock::now();
    ASSERT_EQ(cloud->Put(phone, 0, {{"gametestv3", "from the phone"}}).status, 200);
    // The join orders the thread's assignment to woken before the reads below, so no lock is
    // needed.
    waiter.join();
    // The bound must stay below what a time-out would take. The poll began about 300 ms before the
    // write, so a two-second time-out would end it some 1700 ms after, over the 1500 allowed.
    EXPECT_LT(std::chrono::steady_clock::now() - wrote, std::chrono::milliseconds(1500));
    EXPECT_EQ(woken.status, 200);
    EXPECT_EQ(woken.Json(), (json{{"version", 1}, {"values", {{"gametestv3", "from the phone"}}}}));

    // Already past: answers at once. Nothing new: answers at the time-out with the version alone.
    EXPECT_EQ(second->Call("GET", "/v1/changes?since=0", "", tablet).Json()["version"], 1);
    Reply quiet = second->Call("GET", "/v1/changes?since=1", "", tablet);
    EXPECT_EQ(quiet.Json(), (json{{"version", 1}}));
    EXPECT_EQ(second->Call("GET", "/v1/changes", "", tablet).status, 400);
    EXPECT_EQ(second->Call("GET", "/v1/changes?since=x", "", tablet).status, 400);
    EXPECT_EQ(second->Call("GET", "/v1/changes?since=0").status, 401);
}

TEST_F(CloudService, HealthAndMetricsReport) {
    EXPECT_EQ(cloud->Call("GET", "/healthz").Json()["status"], "ok");
    Reply m = cloud->Call("GET", "/metrics");
    EXPECT_EQ(m.status, 200);
    // The healthz series has a count because the call above came first, so keep that order. The
    // open polls are 0 because the polling test waits for its replies.
    for (const char* name : {"trinket_cloud_requests_total{route=\"healthz\",status=\"200\"}", "trinket_cloud_request_duration_seconds_bucket",
                             "trinket_cloud_open_polls 0", "trinket_cloud_redis_errors_total", "process_resident_memory_bytes"})
        EXPECT_NE(m.body.find(name), std::string::npos) << name;
    EXPECT_EQ(m.body.find("password"), std::string::npos);
}

// Redis killed while a device keeps writing: the service answers 503 meanwhile, recovers when
// Redis is back, and the stored copy is one whole write, never a mix.
TEST(CloudOutage, RedisKilledAndRestartedMidWrite) {
    // This test kills its Redis, so it has its own pair and leaves the suite's alone. Declared
    // first, Redis is destroyed last.
    RedisSetup redis(1);
    Cloud cloud(redis);
    const std::string token = cloud.Register("outage");
    std::atomic<bool> stop{false};
    std::atomic<int> acknowledged{0}, unavailable{0}, other{0};
    std::thread writer([&] {
        uint64_t version = 0;
        while (!stop) {
            // The mark is the version this write will get if it succeeds: on top of version 3 it
            // is "4". Any stored copy can then be checked against its own version number.
            const std::string mark = std::to_string(version + 1);
            Reply r = cloud.Put(token, version, {{"a", mark}, {"b", mark}, {"c", std::string(2000, 'x') + mark}});
            if (r.status == 200) {
                version = r.Json()["version"].get<uint64_t>();
                // Holds the newest version confirmed with a 200, not a number of writes.
                acknowledged = int(version);
            } else if (r.status == 503) {
                ++unavailable;
                // Keeps the loop from spinning on refusals while Redis is down.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                Reply g = cloud.Get(token);  // a write may have landed without its answer
                if (g.status == 200) version = g.Json()["version"].get<uint64_t>();
            } else if (r.status == 409) {
                // A write whose answer was lost in the outage: the stored copy is ours, whole.
                const json stored = r.Json();
                const std::string m = std::to_string(stored["version"].get<uint64_t>());
                // This thread is the account's only writer, so a conflict must come from its own
                // earlier write, and the marks must equal the stored version. A mismatch means a
                // mixed copy.
                if (stored["values"]["a"] != m || stored["values"]["b"] != m) ++other;
                version = stored["version"].get<uint64_t>();
            } else if (r.status != 429) {
                // Pacing (429) is expected in a tight loop and ignored. Other statuses are all
                // counted, but the message is printed only while the count is below three.
                if (other++ < 3) ADD_FAILURE() << r.status << " " << r.body;
            }
        }
    });
    // Lets some writes through first, so the kill interrupts a running stream.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    redis.nodes[0]->Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(cloud.Call("GET", "/healthz").status, 503);
    redis.nodes[0]->Start();
    // Time for the service to reconnect and the writer to get through again before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    stop = true;
    writer.join();
    // Without at least one 503 the outage never touched the writer, and the checks below would
    // prove little.
    EXPECT_GT(unavailable.load(), 0);
    EXPECT_EQ(other.load(), 0);
    Reply after = cloud.Get(token);
    ASSERT_EQ(after.status, 200);
    const json saved = after.Json();
    const std::string mark = std::to_string(saved["version"].get<uint64_t>());
    EXPECT_EQ(saved["values"]["a"], mark);
    EXPECT_EQ(saved["values"]["b"], mark);
    EXPECT_EQ(saved["values"]["c"], std::string(2000, 'x') + mark);
    EXPECT_GE(saved["version"].get<int>(), acknowledged.load());  // no acknowledged write lost
    EXPECT_EQ(cloud.Call("GET", "/healthz").status, 200);
}

}  // namespace
