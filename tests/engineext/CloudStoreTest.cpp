#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AbsentCloudStore.h"
#include "engine/services/MemoryCloudStore.h"
#include "engine/services/RedisCloudStore.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "LoopbackPort.h"

using namespace engine;

namespace {
std::string FindRedisServer() {
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path ? path : "") + ":/usr/bin:/usr/sbin:/usr/local/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::filesystem::path p = std::filesystem::path(dirs.substr(start, end - start)) / "redis-server";
        if (!p.parent_path().empty() && ::access(p.c_str(), X_OK) == 0) return p.string();
        start = end + 1;
    }
    return {};
}

// A throw-away redis-server on a free loopback port, nothing saved to disk.
class RedisServer {
public:
    explicit RedisServer(const std::string& password = "") {
        const std::string bin = FindRedisServer();
        if (bin.empty()) return;
        port = enginetest::UnusedLoopbackPort();
        const std::string portText = std::to_string(port);
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<const char*> args{bin.c_str(), "--port", portText.c_str(), "--bind", "127.0.0.1", "--save", "",
                                          "--appendonly", "no", "--loglevel", "warning"};
            if (!password.empty()) {
                args.push_back("--requirepass");
                args.push_back(password.c_str());
            }
            args.push_back(nullptr);
            if (int devnull = ::open("/dev/null", O_WRONLY); devnull >= 0) ::dup2(devnull, 1);  // its banner
            ::execv(bin.c_str(), const_cast<char* const*>(args.data()));
            ::_exit(127);
        }
        // Ready once it accepts connections.
        for (int i = 0; i < 200 && !ready; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ready = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~RedisServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int port = 0;
    bool ready = false;

private:
    pid_t pid_ = -1;
};

RedisCloudStore::Options Opts(int port, const std::string& password = "") {
    RedisCloudStore::Options o;
    o.port = port;
    o.password = password;
    o.hash = "trinket-test:player";
    return o;
}

struct Outcome {
    int completions = 0;
    bool lastSuccess = false;
    std::vector<std::vector<std::string>> changes;
};
void Watch(CloudStore& store, Outcome& out) {
    store.AddSyncCompleteListener([&out](bool ok) {
        ++out.completions;
        out.lastSuccess = ok;
    });
    store.AddSavedDataChangedListener([&out](const std::vector<std::string>& keys) { out.changes.push_back(keys); });
}
// Polls as the frame loop would until `n` synchronisations have completed.
bool SyncAndWait(CloudStore& store, Outcome& out, int n = 1) {
    const int target = out.completions + n;
    store.Synchronize();
    for (int i = 0; i < 1000 && out.completions < target; ++i) {
        store.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return out.completions >= target;
}
}  // namespace

TEST(CloudStoreTest, TwoDevicesShareValuesThroughRedis) {
    RedisServer server;
    if (server.port == 0) GTEST_SKIP() << "redis-server is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(server.ready) << "redis-server did not start";
    RedisCloudStore a(Opts(server.port)), b(Opts(server.port));
    Outcome oa, ob;
    Watch(a, oa);
    Watch(b, ob);

    a.SetString("gametestv3", R"({"actualLevel":3})");
    EXPECT_EQ(a.GetString("gametestv3"), R"({"actualLevel":3})");  // reads see local writes at once
    ASSERT_TRUE(SyncAndWait(a, oa));
    EXPECT_TRUE(oa.lastSuccess);
    EXPECT_FALSE(b.GetString("gametestv3").has_value());
    ASSERT_TRUE(SyncAndWait(b, ob));
    EXPECT_TRUE(ob.lastSuccess);
    EXPECT_EQ(b.GetString("gametestv3"), R"({"actualLevel":3})");
    EXPECT_TRUE(ob.changes.empty());  // the first synchronisation only fills the copy

    a.SetString("gametestv3", R"({"actualLevel":4})");
    ASSERT_TRUE(SyncAndWait(a, oa));
    ASSERT_TRUE(SyncAndWait(b, ob));
    ASSERT_EQ(ob.changes.size(), 1u);
    EXPECT_EQ(ob.changes[0], std::vector<std::string>{"gametestv3"});
    EXPECT_EQ(b.GetString("gametestv3"), R"({"actualLevel":4})");

    // A request during a running synchronisation gives one more round, not a lost write.
    b.SetString("other", "x");
    b.Synchronize();
    b.SetString("other", "y");
    ASSERT_TRUE(SyncAndWait(b, ob, 2));
    ASSERT_TRUE(SyncAndWait(a, oa));
    EXPECT_EQ(a.GetString("other"), "y");
}

TEST(CloudStoreTest, RedisWithAPasswordAuthenticatesAndAWrongOneFailsWithoutLeakingIt) {
    RedisServer server("s3cret-pass");
    if (server.port == 0) GTEST_SKIP() << "redis-server is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(server.ready) << "redis-server did not start";
    std::vector<std::string> logged;
    Log::SetEchoToStderr(false);
    int token = Log::AddListener([&](LogLevel, const std::string& m) { logged.push_back(m); });

    RedisCloudStore good(Opts(server.port, "s3cret-pass")), bad(Opts(server.port, "wrong-pass")),
        none(Opts(server.port));
    Outcome og, ob, on;
    Watch(good, og);
    Watch(bad, ob);
    Watch(none, on);
    ASSERT_TRUE(SyncAndWait(good, og));
    EXPECT_TRUE(og.lastSuccess);
    ASSERT_TRUE(SyncAndWait(bad, ob));
    EXPECT_FALSE(ob.lastSuccess);
    ASSERT_TRUE(SyncAndWait(none, on));
    EXPECT_FALSE(on.lastSuccess);

    Log::RemoveListener(token);
    Log::SetEchoToStderr(true);
    ASSERT_FALSE(logged.empty());
    for (auto& m : logged) {
        EXPECT_EQ(m.find("wrong-pass"), std::string::npos) << m;
        EXPECT_EQ(m.find("s3cret-pass"), std::string::npos) << m;
    }
}

TEST(CloudStoreTest, AnUnreachableServerFailsTheSynchronisation) {
    Log::SetEchoToStderr(false);
    RedisCloudStore store(Opts(enginetest::UnusedLoopbackPort()));
    Outcome o;
    Watch(store, o);
    ASSERT_TRUE(SyncAndWait(store, o));
    EXPECT_FALSE(o.lastSuccess);
    Log::SetEchoToStderr(true);
}

TEST(CloudStoreTest, AddressesAreParsedStrictly) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    for (const Case& c : {Case{"127.0.0.1:6380", true, "127.0.0.1", 6380}, Case{"redis://cache.local", true, "cache.local", 6379},
                          Case{"[::1]:7000", true, "::1", 7000}, Case{"host:0", false, "", 0},
                          Case{"host:99999", false, "", 0}, Case{"redis://:pw@host:6379", false, "", 0},
                          Case{"host name", false, "", 0}, Case{"", false, "", 0}}) {
        std::string why;
        auto o = RedisCloudStore::ParseAddress(c.text, &why);
        EXPECT_EQ(o.has_value(), c.ok) << c.text;
        if (o && c.ok) {
            EXPECT_EQ(o->host, c.host) << c.text;
            EXPECT_EQ(o->port, c.port) << c.text;
        } else {
            EXPECT_FALSE(why.empty()) << c.text;
        }
    }
}

// Without an address (or offline) the game gets the absent store; a synchronisation request
// fails on the next frame instead of hanging start-up.
TEST(CloudStoreTest, AbsentStoreWhenNoneIsConfiguredAndTheMemoryStandIn) {
    Settings::ClearOverrides();
    Settings::Override(Settings::CLOUD_STORE_ADDRESS, "");
    {
        Engine eng;
        CloudStore& store = Services::Cloud();
        EXPECT_FALSE(store.IsAvailable());
        Outcome o;
        Watch(store, o);
        store.SetString("k", "v");
        EXPECT_EQ(store.GetString("k"), "v");
        store.Synchronize();
        eng.Step();
        EXPECT_EQ(o.completions, 1);
        EXPECT_FALSE(o.lastSuccess);
    }
    Settings::Override(Settings::CLOUD_STORE_ADDRESS, "redis://:leaked@host");
    Settings::Override(Settings::CLOUD_STORE_PASSWORD, "pw");
    {
        Log::SetEchoToStderr(false);
        std::vector<std::string> logged;
        int token = Log::AddListener([&](LogLevel, const std::string& m) { logged.push_back(m); });
        Engine eng;
        EXPECT_FALSE(Services::Cloud().IsAvailable());
        Log::RemoveListener(token);
        Log::SetEchoToStderr(true);
        for (auto& m : logged) EXPECT_EQ(m.find("leaked"), std::string::npos) << m;
    }
    Settings::ClearOverrides();

    MemoryCloudStore mem;
    Outcome o;
    Watch(mem, o);
    mem.cloud["gametestv3"] = "from another device";
    ASSERT_TRUE(SyncAndWait(mem, o));
    EXPECT_EQ(mem.GetString("gametestv3"), "from another device");
    mem.cloud["gametestv3"] = "newer";
    ASSERT_TRUE(SyncAndWait(mem, o));
    ASSERT_EQ(o.changes.size(), 1u);
    mem.failNext = true;
    ASSERT_TRUE(SyncAndWait(mem, o));
    EXPECT_FALSE(o.lastSuccess);
}
