// The game against the real cloud save service: trinket-cloud in front of its own redis-server,
// started by the test on free loopback ports. Start-up merges with the hand-over's delay and
// scene, a wrong password, and the service stopped, frozen and restarted under a running game.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LevelFixture.h"
#include "engine/services/CloudAccount.h"
#include "engine/services/HttpCloudStore.h"
#include "engine/storage/Paths.h"
#include "game/shared/DataToSave.h"
#include "game/shared/DataToSaveJson.h"

#ifndef TRINKET_CLOUD_EXE
// Fallbacks that let the file compile in a build without the cloud service. NEED_SERVICE tests the
// first one before a test goes on.
#define TRINKET_CLOUD_EXE ""
#define TRINKET_SOURCE_DIR ""
#endif

namespace trinket_test {
namespace {

// The shell looks the program up on the PATH and returns 0 when it finds it; nothing is started.
bool HaveRedis() { return std::system("command -v redis-server >/dev/null 2>&1") == 0; }

// scripts/cloud-server.sh for one test: Redis and one trinket-cloud, in a folder of their own.
class CloudService {
public:
    // A free port is picked by the script; on a busy machine another test may take it first.
    explicit CloudService() {
        // A failed start may leave part of the service behind, so each new try first stops it by
        // force. After three failures `running` stays false and NEED_SERVICE reports the reason.
        for (int tries = 0; tries < 3 && !running; ++tries) {
            if (tries) Stop(true);
            Start(0);
        }
    }
    // Members are destroyed after this body, so the folder still exists while the script stops the
    // service in it.
    ~CloudService() { Stop(); }
    // Port 0 leaves the choice to the script. A restart passes the old port, so that a game
    // already running finds the service at the address it was given.
    void Start(int port) {
        std::string cmd = "TRINKET_CLOUD_BIN='" + std::string(TRINKET_CLOUD_EXE) + "' bash '" + std::string(TRINKET_SOURCE_DIR) +
                          "/scripts/cloud-server.sh' start '" + dir.path() + "/svc'" +
                          (port ? " --port " + std::to_string(port) : "") + " 2>'" + dir.path() + "/start.err'";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p)) out = buf;  // the last line is the address
            // The script's exit status decides whether the service counts as running; printed text
            // alone is not enough.
            running = ::pclose(p) == 0;
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        // A failed start leaves the earlier address in place.
        if (running) url = out;
    }
    // Does nothing for a service that is not running, so a test may stop it early and leave the
    // rest to the destructor. `always` is for a start that failed, where `running` is false but
    // processes may remain.
    void Stop(bool always = false) {
        if (!running && !always) return;
        (void)!std::system(("bash '" + std::string(TRINKET_SOURCE_DIR) + "/scripts/cloud-server.sh' stop '" + dir.path() +
                            "/svc' >/dev/null 2>&1")
                               .c_str());
        running = false;
    }
    // The service process itself (Redis goes on): frozen, it still accepts connections.
    pid_t ServicePid() const {
        std::ifstream in(dir.path() + "/svc/cloud-0.pid");
        // Stays 0 when the file is missing. Callers must check for that, because kill with 0
        // signals the test's own process group.
        pid_t pid = 0;
        in >> pid;
        return pid;
    }
    int port() const { return std::stoi(url.substr(url.rfind(':') + 1)); }
    std::string Why() const {
        std::ifstream in(dir.path() + "/start.err");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TempDir dir;
    std::string url;
    bool running = false;
};

// Builds a save in which only level and coins vary, so the merge cases can differ in nothing else.
VornBase::DataToSave Record(int level, int coins) {
    VornBase::DataToSave r;
    r.actualLevel = level;
    r.goldCoins = coins;
    r.totalHammers = 5;
    r.roomNumber = 1;
    r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(5, 0);
    r.boosterIman = r.boosterBorrador = r.boosterRemoli = r.boosterGel = 3;
    return r;
}

// Another device of the player: a store in a folder of its own, used from this process.
class OtherDevice {
public:
    OtherDevice(const std::string& url, const std::string& user, const std::string& password, bool create) {
        // The path is set before the store is made, so that the store works in this folder. The
        // setting holds for the whole process, so two of these objects must not be alive at once;
        // the games are separate processes and are not affected.
        engine::Paths::SetPersistentDataPath(dir.path());
        store = std::make_unique<engine::HttpCloudStore>(engine::HttpCloudStore::Options{url});
        std::optional<engine::AccountResult> got;
        store->SignIn(user, password, create, [&](const engine::AccountResult& r) { got = r; });
        // The sign-in answers through the callback, and Until keeps polling the store until that
        // has happened. Without an answer `ok` stays false.
        Until([&] { return got.has_value(); });
        ok = got && got->ok();
        // Failed synchronisations are counted as well, since the flag is ignored. The listener
        // must be in place before the first Sync, which waits for the count to rise.
        store->AddSyncCompleteListener([this](bool) { ++syncs; });
        Sync();
    }
    ~OtherDevice() {
        // The store goes first, while the path it was made with still applies.
        store.reset();
        engine::Paths::ResetOverrides();
    }
    void Write(const std::string& key, const std::string& text) {
        store->SetString(key, text);
        Sync();
    }
    void Sync() {
        // The target is set before the call, so a synchronisation that completes inside
        // Synchronize still counts.
        const int target = syncs + 1;
        store->Synchronize();
        Until([&] { return syncs >= target; });
    }
    std::optional<VornBase::DataToSave> Record() {
        // Synchronises first, so the answer is what the service holds now and not an older local
        // copy. Nothing is returned when the key has never been written.
        Sync();
        auto text = store->GetString("gametestv3");
        if (!text) return std::nullopt;
        return VornBase::DataToSaveJson::Read(*text).record;
    }
    template <class Fn>
    void Until(Fn done) {
        // 2000 rounds of 5 ms give up after about ten seconds. It then returns without a sign, so
        // callers look at the result themselves.
        for (int i = 0; i < 2000 && !done(); ++i) {
            store->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    TempDir dir;
    std::unique_ptr<engine::HttpCloudStore> store;
    int syncs = 0;
    bool ok = false;
};

template <class Fn>
Json StateWhen(DriverProcess& d, Fn done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Json s = d.Send({{"cmd", "state"}});
    while (!done(s) && std::chrono::steady_clock::now() < end) {
        // Few frames run between snapshots, because the tests below compare the game time of two
        // snapshots and a longer step would blur it.
        d.Send({{"cmd", "frames"}, {"n", 3}});
        s = d.Send({{"cmd", "state"}});
    }
    return s;
}

void SignInFolder(const std::string& url, const std::string& user, const std::string& password, const std::string& dir) {
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
    ASSERT_EQ(RunTrinket({"cloud", "login", url, user, "--data-dir", dir}, password + "\n").exit, 0);
}

// This is a macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in, which
// must be the test itself. What the machine lacks skips the test, while a service that should have
// started and did not fails it.
#define NEED_SERVICE(svc)                                                                       \
    if (!*TRINKET_CLOUD_EXE) GTEST_SKIP() << "this build has no trinket-cloud";                 \
    if (!HaveRedis()) GTEST_SKIP() << "redis-server is not installed (scripts/setup.sh installs it)"; \
    ASSERT_TRUE((svc).running) << (svc).Why()

}  // namespace

// The start-up's cases with the real service: which copy wins, where the game goes, and when.
TEST(GameWithCloudService, StartUpMergesWithTheCloudCopyAndHandsOverTwoSecondsAfterTheSynchronisation) {
    CloudService svc;
    NEED_SERVICE(svc);
    struct Case {
        const char* user;
        std::optional<VornBase::DataToSave> local, cloud;
        int level, coins;
        std::string scene;
    };
    // The cloud copy wins only with a higher level: 12 against 15 gives 15 with the cloud's 999
    // coins, while 9 against 9 keeps the local 100. With no save on either side the game starts a
    // new player and goes straight into the level.
    const std::vector<Case> cases{
        {"empty-store", std::nullopt, std::nullopt, 1, 200, "2-GameLevel"},
        {"local-behind", Record(12, 100), Record(15, 999), 15, 999, "1-MainScene"},
        {"local-ahead", Record(15, 100), Record(12, 999), 15, 100, "1-MainScene"},
        {"equal-levels", Record(9, 100), Record(9, 999), 9, 100, "1-MainScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Each case has a user of its own, so no save is left over from the case before. This
        // device creates the account, so it must come before SignInFolder, which only logs in.
        OtherDevice other(svc.url, c.user, "pw-" + std::string(c.user), true);
        ASSERT_TRUE(other.ok);
        if (c.cloud) other.Write("gametestv3", VornBase::DataToSaveJson::Write(*c.cloud));
        TempDir dir;
        if (c.local) WritePlayer(dir.path(), c.local->actualLevel, c.local->goldCoins);
        SignInFolder(svc.url, c.user, "pw-" + std::string(c.user), dir.path());
        DriverProcess d({"--headless", "--data-dir", dir.path(), "--cloud-url", svc.url}, dir.path() + "/stderr.txt");
        // The result leaves "none" on success and on failure alike, so a failure is reported at
        // once with the log instead of after the full ten seconds.
        Json synced = StateWhen(d, [](const Json& s) { return s["cloud"]["lastResult"] != "none"; }, 10);
        ASSERT_EQ(synced["cloud"]["lastResult"], "success") << synced["log"].dump();
        Json opened = StateWhen(d, [](const Json& s) { return s["scene"] != "0-Loading"; }, 5);
        EXPECT_EQ(opened["scene"], c.scene);
        // Both times are the game's own: synchronised at 0.5 and opened at 2.5 gives 2.0. The
        // margin allows for the frames between snapshots.
        EXPECT_NEAR(opened["time"].get<double>() - synced["time"].get<double>(), 2.0, 0.25);
        EXPECT_EQ(opened["record"]["actualLevel"], c.level);
        EXPECT_EQ(opened["record"]["goldCoins"], c.coins);
        EXPECT_TRUE(opened["cloud"]["connected"].get<bool>());
        d.Send({{"cmd", "quit"}});
        EXPECT_EQ(d.Finish(), 0);
        // A new player is uploaded at once; a higher local level goes up with the next save.
        if (!c.local) {
            auto up = other.Record();
            ASSERT_TRUE(up.has_value());
            EXPECT_EQ(up->actualLevel, 1);
        }
    }
}

TEST(GameWithCloudService, AWrongPasswordStoresNothingAndAStoppedServiceMeansThreeSecondsOffline) {
    CloudService svc;
    NEED_SERVICE(svc);
    // The account is registered from another folder, so `dir` holds no session when the wrong
    // password is tried and any file found there would come from that attempt.
    ASSERT_EQ(RunTrinket({"cloud", "register", svc.url, "joan", "--data-dir", svc.dir.path() + "/joan"}, "jo-password-1\n").exit, 0);
    TempDir dir;
    TrinketRun wrong = RunTrinket({"cloud", "login", svc.url, "joan", "--data-dir", dir.path()}, "not-jo-password\n");
    EXPECT_EQ(wrong.exit, 1);
    EXPECT_NE(wrong.err.find("wrong user name or password"), std::string::npos) << wrong.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/cloud-session.json"));

    // The login needs the service, so it comes before the stop. The game then starts with a valid
    // session and nobody to talk to.
    SignInFolder(svc.url, "joan", "jo-password-1", dir.path());
    WritePlayer(dir.path(), 4, 40);
    svc.Stop();
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--cloud-url", svc.url}, dir.path() + "/stderr.txt");
    Json opened = StateWhen(d, [](const Json& s) { return s["scene"] != "0-Loading"; }, 10);
    EXPECT_EQ(opened["scene"], "1-MainScene");
    EXPECT_NEAR(opened["time"].get<double>(), 3.0, 0.4);  // the probe fails at once on a closed port
    EXPECT_EQ(opened["record"]["actualLevel"], 4);
    // Still the starting value: "failure" is what the next test expects when the service goes away
    // after a connection.
    EXPECT_EQ(opened["cloud"]["lastResult"], "none");
    d.Send({{"cmd", "quit"}});
    EXPECT_EQ(d.Finish(), 0);
}

// Covers two kinds of outage on one account: first a closed port in the middle of a level, then a
// frozen process at start-up. The second part relies on the level 2 save that the first leaves in
// the folder.
TEST(GameWithCloudService, TheServiceStoppedAndRestartedUnderARunningGameLosesNothingAndASilentOneDoesNotStopTheStart) {
    CloudService svc;
    NEED_SERVICE(svc);
    TempDir dir;
    ASSERT_EQ(RunTrinket({"cloud", "register", svc.url, "kim", "--data-dir", dir.path()}, "kim-password-1\n").exit, 0);
    {
        DriverProcess d({"--headless", "--data-dir", dir.path(), "--cloud-url", svc.url, "--seed", "11"},
                        dir.path() + "/stderr.txt");
        Json s = StateWhen(d, [](const Json& s) { return s["scene"] == "2-GameLevel" && s["level"].is_object(); }, 10);
        ASSERT_TRUE(s["cloud"]["connected"].get<bool>());
        ASSERT_TRUE(DismissTutorial(d));
        // Kept for the restart, as the game holds on to the address it was started with.
        const int port = svc.port();
        svc.Stop();  // gone while the level is played: the win's upload cannot go through
        TapObjectivesToWin(d, 60, 0.3);
        // Waits for both the win in the local record and the failed upload, so the service is not
        // started again before the failure has been seen.
        s = StateWhen(d, [](const Json& s) { return s["record"]["actualLevel"] == 2 && s["cloud"]["lastResult"] == "failure"; }, 15);
        ASSERT_EQ(s["record"]["actualLevel"], 2);
        EXPECT_EQ(s["cloud"]["lastResult"], "failure");
        svc.Start(port);
        ASSERT_TRUE(svc.running) << svc.Why();
        // Back: the game's long poll finds it and the won level goes up.
        s = StateWhen(d, [](const Json& s) { return s["cloud"]["lastResult"] == "success"; }, 10);
        EXPECT_EQ(s["cloud"]["lastResult"], "success");
        d.Send({{"cmd", "quit"}});
        EXPECT_EQ(d.Finish(), 0);
    }
    // Logs in to the existing account from a separate folder, so the level it reads must come from
    // the service and not from the game's files.
    OtherDevice other(svc.url, "kim", "kim-password-1", false);
    ASSERT_TRUE(other.ok);
    auto cloud = other.Record();
    ASSERT_TRUE(cloud.has_value());
    EXPECT_EQ(cloud->actualLevel, 2);

    // A service that accepts connections and never answers: the start goes on after the time-out.
    const pid_t pid = svc.ServicePid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGSTOP);
    // Short time-outs let the start finish well inside the 15 seconds allowed below. The unnamed
    // stream closes at the end of the statement, so the file is complete before the game reads it.
    std::ofstream(dir.path() + "/settings.json") << R"({"http_timeout": "2", "http_connect_timeout": "1"})";
    {
        DriverProcess d({"--headless", "--data-dir", dir.path(), "--cloud-url", svc.url}, dir.path() + "/stderr.txt");
        Json opened = StateWhen(d, [](const Json& s) { return s["scene"] != "0-Loading"; }, 15);
        EXPECT_EQ(opened["scene"], "1-MainScene");
        // With no answer from the service, this level comes from the save the first game left in
        // the folder.
        EXPECT_EQ(opened["record"]["actualLevel"], 2);
        EXPECT_FALSE(opened["cloud"]["connected"].get<bool>());
        d.Send({{"cmd", "quit"}});
        EXPECT_EQ(d.Finish(), 0);
    }
    ::kill(pid, SIGCONT);
}

}  // namespace trinket_test
