#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AbsentCloudStore.h"
#include "engine/services/HttpCloudStore.h"
#include "engine/services/MemoryCloudStore.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/services/WebAddress.h"
#include "TestDir.h"
#include "tests/common/FakeCloudService.h"

using namespace engine;

namespace {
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
// Polls as the frame loop would until `done` or `seconds` pass.
template <class Fn>
bool PollUntil(std::initializer_list<CloudStore*> stores, Fn done, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        for (auto* s : stores) s->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
bool SyncAndWait(CloudStore& store, Outcome& out) {
    PollUntil({&store}, [&] { return !store.IsSynchronizing(); });  // one the long poll started
    const int target = out.completions + 1;
    store.Synchronize();
    return PollUntil({&store}, [&] { return out.completions >= target; });
}
AccountResult SignIn(CloudStore& store, const std::string& user, const std::string& pw, bool create) {
    std::optional<AccountResult> got;
    store.SignIn(user, pw, create, [&](const AccountResult& r) { got = r; });
    PollUntil({&store}, [&] { return got.has_value(); });
    return got.value_or(AccountResult{});
}
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two data folders, two devices of one player.
class CloudStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEchoToStderr(false);
        logToken = Log::AddListener([this](LogLevel, const std::string& m) {
            std::lock_guard lock(logMutex);
            logged.push_back(m);
        });
    }
    void TearDown() override {
        Log::RemoveListener(logToken);
        Log::SetEchoToStderr(true);
        Settings::ClearOverrides();
    }
    // A store for a device whose data folder is `dir`.
    std::unique_ptr<HttpCloudStore> Device(enginetest::TempDataDir& dir, const std::string& url) {
        engine::Paths::SetPersistentDataPath(dir.path.string());
        HttpCloudStore::Options o{url};
        o.retrySeconds = 0.2f;
        return std::make_unique<HttpCloudStore>(o);
    }
    testsupport::FakeCloudService service;
    std::vector<std::string> logged;
    std::mutex logMutex;
    int logToken = 0;
};
}  // namespace

TEST_F(CloudStoreTest, TwoDevicesOfOnePlayerStayInStepAndOwnWritesNeverComeBack) {
    enginetest::TempDataDir dirA, dirB;
    auto a = Device(dirA, service.Url());
    auto b = Device(dirB, service.Url());
    EXPECT_FALSE(a->IsAvailable());
    ASSERT_TRUE(SignIn(*a, "alice", "pass-word-1", true).ok());
    ASSERT_TRUE(SignIn(*b, "alice", "pass-word-1", false).ok());
    EXPECT_TRUE(a->IsAvailable());
    EXPECT_EQ(b->UserId(), "alice");
    Outcome oa, ob;
    Watch(*a, oa);
    Watch(*b, ob);

    a->SetString("gametestv3", R"({"actualLevel":3})");
    EXPECT_EQ(a->GetString("gametestv3"), R"({"actualLevel":3})");  // reads see local writes at once
    ASSERT_TRUE(SyncAndWait(*a, oa));
    EXPECT_TRUE(oa.lastSuccess);
    EXPECT_EQ(service.Read("alice", "gametestv3"), R"({"actualLevel":3})");
    ASSERT_TRUE(SyncAndWait(*b, ob));
    EXPECT_EQ(b->GetString("gametestv3"), R"({"actualLevel":3})");
    EXPECT_TRUE(ob.changes.empty());  // the first synchronisation only fills the copy
    EXPECT_EQ(b->Version(), a->Version());

    // A write on one device reaches the other through its long poll, with no request there.
    const int aCompletions = oa.completions;
    a->SetString("gametestv3", R"({"actualLevel":4})");
    a->Synchronize();
    ASSERT_TRUE(PollUntil({a.get(), b.get()}, [&] { return !ob.changes.empty(); }, 10));
    EXPECT_EQ(ob.changes[0], std::vector<std::string>{"gametestv3"});
    EXPECT_EQ(b->GetString("gametestv3"), R"({"actualLevel":4})");
    // The writer's own poll stays quiet: one completion for its one request, no change.
    PollUntil({a.get(), b.get()}, [] { return false; }, 0.5);
    EXPECT_EQ(oa.completions, aCompletions + 1);
    EXPECT_TRUE(oa.changes.empty());
    EXPECT_TRUE(a->IsPolling());

    // A request during a running synchronisation gives one more round, not a lost write.
    b->SetString("other", "x");
    b->Synchronize();
    b->SetString("other", "y");
    b->Synchronize();
    ASSERT_TRUE(PollUntil({a.get(), b.get()}, [&] { return a->GetString("other") == "y"; }, 10));
    EXPECT_EQ(service.Read("alice", "other"), "y");
}

TEST_F(CloudStoreTest, AWriteNeverOverwritesACloudCopyItHasNotSeen) {
    enginetest::TempDataDir dir;
    auto a = Device(dir, service.Url());
    ASSERT_TRUE(SignIn(*a, "bob", "pass-word-2", true).ok());
    Outcome o;
    Watch(*a, o);
    ASSERT_TRUE(SyncAndWait(*a, o));

    // Another device moved the key on since: this one's value does not go up, the cloud's comes down.
    service.Write("bob", "gametestv3", "from the other device");
    a->SetString("gametestv3", "from this device");
    PollUntil({a.get()}, [&] { return !o.changes.empty(); }, 3);  // the long poll may get there first
    if (o.changes.empty()) {
        ASSERT_TRUE(SyncAndWait(*a, o));
    }
    EXPECT_EQ(service.Read("bob", "gametestv3"), "from the other device");
    EXPECT_EQ(a->GetString("gametestv3"), "from the other device");
    ASSERT_FALSE(o.changes.empty());
    EXPECT_EQ(o.changes.back(), std::vector<std::string>{"gametestv3"});

    // A write that meets a newer version (409) takes the service's copy.
    a->SetString("gametestv3", "second try");
    service.bumpBeforeNextPut = true;
    ASSERT_TRUE(SyncAndWait(*a, o));
    EXPECT_TRUE(o.lastSuccess);
    EXPECT_EQ(a->GetString("other-device"), "was here");
    EXPECT_EQ(a->Version(), service.Version("bob"));
    // The game merges and writes again: now it goes up.
    a->SetString("gametestv3", "second try");
    ASSERT_TRUE(SyncAndWait(*a, o));
    EXPECT_EQ(service.Read("bob", "gametestv3"), "second try");
}

TEST_F(CloudStoreTest, SignInKeepsOnlyTheTokenPrivatelyAndRefusalsStoreNothing) {
    enginetest::TempDataDir dir;
    service.AddAccount("carol", "right-password");
    auto a = Device(dir, service.Url());
    struct Case {
        const char* user;
        const char* password;
        bool create;
        AccountOutcome outcome;
    };
    for (const Case& c : {Case{"carol", "wrong-password", false, AccountOutcome::WrongPassword},
                          Case{"carol", "another-password", true, AccountOutcome::NameTaken},
                          Case{"No Spaces!", "whatever-pass", false, AccountOutcome::BadInput},
                          Case{"carol", "", false, AccountOutcome::BadInput}}) {
        const AccountResult r = SignIn(*a, c.user, c.password, c.create);
        EXPECT_EQ(r.outcome, c.outcome) << c.user << " " << r.message;
        EXPECT_FALSE(a->IsAvailable());
        EXPECT_FALSE(std::filesystem::exists(dir.path / CloudAccount::SESSION_FILE));
    }
    ASSERT_TRUE(SignIn(*a, "carol", "right-password", false).ok());
    const auto file = dir.path / CloudAccount::SESSION_FILE;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string stored = ReadAll(file);
    EXPECT_EQ(stored.find("right-password"), std::string::npos);
    const std::string token = CloudAccount::LoadSession()->token;
    EXPECT_FALSE(token.empty());

    // The next start is signed in; a store for another service does not use this token.
    a.reset();
    EXPECT_TRUE(Device(dir, service.Url())->IsAvailable());
    EXPECT_FALSE(Device(dir, "http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort()))->IsAvailable());

    // Signing out forgets the token here and on the service.
    auto b = Device(dir, service.Url());
    b->SignOut();
    EXPECT_FALSE(b->IsAvailable());
    EXPECT_FALSE(std::filesystem::exists(file));
    b.reset();  // waits for the sign-out to be sent
    for (auto& m : logged) {
        EXPECT_EQ(m.find("password"), std::string::npos) << m;
        EXPECT_EQ(m.find(token), std::string::npos) << m;
    }
}

TEST_F(CloudStoreTest, ARefusedTokenADeadAndASilentServiceFailTheSynchronisation) {
    enginetest::TempDataDir dir;
    Settings::Override(Settings::HTTP_TIMEOUT, "1");
    // A token the service does not know: the sign-in is dropped.
    CloudAccount::SaveSession({service.Url(), "dave", "forged-token"});
    auto a = Device(dir, service.Url());
    ASSERT_TRUE(a->IsAvailable());
    Outcome o;
    Watch(*a, o);
    ASSERT_TRUE(SyncAndWait(*a, o));
    EXPECT_FALSE(o.lastSuccess);
    EXPECT_FALSE(a->IsAvailable());
    EXPECT_EQ(a->LastResult(), CloudSyncResult::Failure);

    // Nobody listening, and a service that accepts and never answers: a failure within the time-out.
    for (bool silent : {false, true}) {
        const std::string url = silent ? service.Url() : "http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort());
        CloudAccount::SaveSession({url, "dave", "some-token"});
        service.silent = silent;
        auto s = Device(dir, url);
        Outcome so;
        Watch(*s, so);
        ASSERT_TRUE(SyncAndWait(*s, so)) << silent;  // within the 1 s time-out and the wait's 5 s
        EXPECT_FALSE(so.lastSuccess);
    }
    service.silent = false;

    // Without a sign-in a synchronisation fails on the next frame.
    CloudAccount::ForgetSession();
    auto none = Device(dir, service.Url());
    Outcome no;
    Watch(*none, no);
    none->Synchronize();
    none->Poll();
    EXPECT_EQ(no.completions, 1);
    EXPECT_FALSE(no.lastSuccess);
}

TEST(WebAddressTest, PlainHttpOnlyToThisMachineAndNoCredentials) {
    struct Case {
        const char* url;
        bool ok;
    };
    for (const Case& c : {Case{"https://cloud.example.com", true}, Case{"http://127.0.0.1:8080/", true},
                          Case{"http://localhost:9", true}, Case{"http://[::1]:80", true}, Case{"http://127.9.9.9", true},
                          Case{"http://cloud.example.com", false}, Case{"http://10.0.0.1", false},
                          Case{"https://user:pw@cloud.example.com", false}, Case{"ftp://x", false}, Case{"", false},
                          Case{"https://a b", false}, Case{"https://host:99999", false}, Case{"cloud.example.com", false}}) {
        EXPECT_EQ(WebAddress::Check(c.url).empty(), c.ok) << c.url << ": " << WebAddress::Check(c.url);
    }
}

// Without a service (or offline, or at an address refused) the game gets the absent store; a
// synchronisation request fails on the next frame instead of hanging start-up.
TEST_F(CloudStoreTest, AbsentStoreWhenNoServiceIsUsableAndTheMemoryStandIn) {
    enginetest::TempDataDir dir;
    for (const char* url : {"", "http://cloud.example.com", "https://user:leaked@cloud.example.com"}) {
        Settings::Override(Settings::CLOUD_SERVICE_URL, url);
        Engine eng;
        CloudStore& store = Services::Cloud();
        EXPECT_FALSE(store.IsAvailable()) << url;
        EXPECT_FALSE(store.CanSignIn()) << url;
        Outcome o;
        Watch(store, o);
        store.SetString("k", "v");
        EXPECT_EQ(store.GetString("k"), "v");
        store.Synchronize();
        eng.Step();
        EXPECT_EQ(o.completions, 1);
        EXPECT_FALSE(o.lastSuccess);
    }
    for (auto& m : logged) EXPECT_EQ(m.find("leaked"), std::string::npos) << m;
    Settings::Override(Settings::CLOUD_SERVICE_URL, service.Url());
    {
        Engine eng;
        EXPECT_TRUE(Services::Cloud().CanSignIn());
    }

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
