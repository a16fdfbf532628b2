// The game's start-up with a cloud service on this machine: the probe, the synchronisation, the
// merge of the local file with the cloud copy, the hand-over's delay and scene, uploads, and a
// change from another device reaching the running game.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/services/CloudAccount.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/persistence/Vorn_CloudSaving.h"
#include "game/persistence/Vorn_NetworkServices.h"
#include "game/scenes/LoadingScene.h"
#include "game/shared/DataToSaveJson.h"
#include "game/shared/GameMaster.h"
#include "RecordFixtures.h"
#include "tests/common/FakeCloudService.h"

using namespace engine;
using namespace VornBase;

namespace {

DataToSave Record(int level, int coins) {
    DataToSave r = recordtest::NewPlayer(1700000000);
    r.actualLevel = level;
    r.goldCoins = coins;
    return r;
}

class CloudStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("trinket-cloudstart-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Paths::SetPersistentDataPath(dir.string());
        PlayerPrefs::Reload();
        Log::SetEchoToStderr(false);
        Settings::Override(Settings::CLOUD_SERVICE_URL, service.Url());
        user = "ana" + std::to_string(counter);
        CloudAccount::SaveSession({service.Url(), user, service.TokenFor(user)});
    }
    void TearDown() override {
        eng.reset();
        Settings::ClearOverrides();
        Log::SetEchoToStderr(true);
        LocalSaveManager::cloudUpload = nullptr;
        Paths::ResetOverrides();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void WriteLocal(const DataToSave& r) {
        Engine scratch;
        auto* go = GameObject::Create("save");
        auto* save = go->AddComponent<LocalSaveManager>();
        save->dadesLocals = r;
        save->SaveGameLocally();
    }
    // Opens the loading scene and runs frames (with a little real time for the network) until
    // it hands over; the first game scenes are stand-ins that note when they opened.
    void Start() {
        eng = std::make_unique<Engine>();
        RegisterLoadingScene();
        for (const std::string& name : {GameMaster::MAIN_SCREEN_NAME, GameMaster::GAMEPLAY_SCREEN_NAME})
            SceneManager::RegisterScene(name, [this, name](Scene&) {
                opened = name;
                openedAt = Time::realtimeSinceStartup();
            });
        lastSync = false;
        Services::Cloud().AddSyncCompleteListener([this](bool ok) {
            if (syncedAt < 0) syncedAt = Time::realtimeSinceStartup();
            lastSync = ok;
        });
        eng->LoadSceneNow(LOADING_SCREEN_NAME);
        Run([&] { return !opened.empty(); }, 15);
    }
    template <class Fn>
    bool Run(Fn done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            eng->Step();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    DataToSave& Live() { return LocalSaveManager::Instance()->dadesLocals; }
    std::optional<DataToSave> InCloud() {
        auto text = service.Read(user, "gametestv3");
        if (!text) return std::nullopt;
        return DataToSaveJson::Read(*text).record;
    }

    testsupport::FakeCloudService service;
    std::filesystem::path dir;
    std::unique_ptr<Engine> eng;
    std::string user, opened;
    double openedAt = -1, syncedAt = -1;
    bool lastSync = false;
    static inline int counter = 0;
};

}  // namespace

TEST_F(CloudStartupTest, WithoutAConnectionTheLocalRecordPlaysAfterThreeSecondsAndTheStoreIsNeverCalled) {
    Settings::Override(Settings::PROBE_ADDRESS, "http://127.0.0.1:1/");  // nothing answers there
    WriteLocal(Record(7, 300));
    Start();
    EXPECT_EQ(opened, GameMaster::MAIN_SCREEN_NAME);
    EXPECT_NEAR(openedAt, 3.0, 0.5);  // the probe fails at once on a closed port
    EXPECT_EQ(Live().actualLevel, 7);
    EXPECT_FALSE(Vorn_CloudSaving::Instance()->connectedWithCloud);
    EXPECT_EQ(service.server().requests, 0);
    EXPECT_LT(syncedAt, 0);
}

TEST_F(CloudStartupTest, SignedOutOrOfflineStartsPlayLocallyToo) {
    for (bool offline : {false, true}) {
        CloudAccount::ForgetSession();
        Settings::Override(Settings::OFFLINE, offline ? "true" : "false");
        opened.clear();
        Start();
        EXPECT_EQ(opened, GameMaster::GAMEPLAY_SCREEN_NAME) << offline;  // a new player goes into level 1
        EXPECT_NEAR(openedAt, 3.0, 0.5) << offline;
        EXPECT_EQ(Live().actualLevel, 1);
        eng.reset();
    }
    EXPECT_EQ(service.gets, 0);
}

// The merge at start-up: which copy wins, what is uploaded, and where the game goes 2 s later.
TEST_F(CloudStartupTest, TheHigherLevelWinsAndTheFirstSceneOpensTwoSecondsAfterTheSynchronisation) {
    struct Case {
        const char* what;
        std::optional<DataToSave> local, cloud;
        int liveLevel, liveCoins;
        std::string scene;
    };
    const std::vector<Case> cases{
        {"empty store, no file", std::nullopt, std::nullopt, 1, 200, GameMaster::GAMEPLAY_SCREEN_NAME},
        {"local 12, cloud 15", Record(12, 100), Record(15, 999), 15, 999, GameMaster::MAIN_SCREEN_NAME},
        {"local 15, cloud 12", Record(15, 100), Record(12, 999), 15, 100, GameMaster::MAIN_SCREEN_NAME},
        {"equal levels, other coins", Record(9, 100), Record(9, 999), 9, 100, GameMaster::MAIN_SCREEN_NAME},
        {"no file, cloud 4", std::nullopt, Record(4, 50), 4, 50, GameMaster::MAIN_SCREEN_NAME},
        {"file 6, no cloud copy", Record(6, 70), std::nullopt, 6, 70, GameMaster::MAIN_SCREEN_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        opened.clear();
        syncedAt = -1;
        if (c.local) WriteLocal(*c.local);
        if (c.cloud) service.Write(user, "gametestv3", DataToSaveJson::Write(*c.cloud));
        Start();
        EXPECT_TRUE(lastSync);
        EXPECT_EQ(opened, c.scene);
        EXPECT_NEAR(openedAt - syncedAt, 2.0, 0.05);
        EXPECT_TRUE(Vorn_CloudSaving::Instance()->connectedWithCloud);
        EXPECT_EQ(Live().actualLevel, c.liveLevel);
        EXPECT_EQ(Live().goldCoins, c.liveCoins);
        // The file holds what plays.
        auto* save = LocalSaveManager::Instance();
        save->LoadGameLocally();
        EXPECT_EQ(save->dadesLocals.goldCoins, c.liveCoins);

        // What the store's copy holds after the merge: the local level goes up, the cloud's
        // other fields stay. (A file and no cloud copy upload nothing before the next save.)
        if (c.cloud || !c.local) {
            const auto text = Services::Cloud().GetString("gametestv3");
            ASSERT_TRUE(text);
            const DataToSave merged = *DataToSaveJson::Read(*text).record;
            EXPECT_EQ(merged.actualLevel, c.liveLevel);
            if (c.cloud && c.local && c.local->actualLevel > c.cloud->actualLevel) {
                EXPECT_EQ(merged.goldCoins, c.cloud->goldCoins);
            }
        }
        // Every save uploads the whole live record.
        Live().goldCoins = 4242;
        save->SaveGameLocally();
        ASSERT_TRUE(Run([&] { return InCloud() && InCloud()->goldCoins == 4242; }, 5));
        EXPECT_EQ(InCloud()->actualLevel, c.liveLevel);
    }
}

TEST_F(CloudStartupTest, AChangeFromAnotherDeviceReachesTheRunningGameWithinTwoSeconds) {
    WriteLocal(Record(5, 100));
    service.Write(user, "gametestv3", DataToSaveJson::Write(Record(5, 100)));
    Start();
    ASSERT_EQ(opened, GameMaster::MAIN_SCREEN_NAME);

    // Another key changing does nothing to the record.
    service.Write(user, "settings", "{}");
    Run([] { return false; }, 0.3);
    EXPECT_EQ(Live().actualLevel, 5);

    service.Write(user, "gametestv3", DataToSaveJson::Write(Record(8, 640)));
    ASSERT_TRUE(Run([&] { return Live().actualLevel == 8; }, 10));
    EXPECT_EQ(Live().goldCoins, 640);
    LocalSaveManager::Instance()->LoadGameLocally();
    EXPECT_EQ(Live().actualLevel, 8);  // saved in the file too
}

TEST_F(CloudStartupTest, ABadCloudCopyIsNeverTakenAndAServiceThatNeverAnswersDoesNotStopTheStart) {
    WriteLocal(Record(3, 30));
    service.Write(user, "gametestv3", R"({"actualLevel":"lots"})");
    Start();
    EXPECT_EQ(Live().actualLevel, 3);
    EXPECT_EQ(opened, GameMaster::MAIN_SCREEN_NAME);
    // The local record goes up instead.
    ASSERT_TRUE(Run([&] { return InCloud().has_value(); }, 1) || (LocalSaveManager::Instance()->SaveGameLocally(), Run([&] { return InCloud().has_value(); }, 5)));
    EXPECT_EQ(InCloud()->actualLevel, 3);

    eng.reset();
    // The page answers, the service accepts and never answers.
    testsupport::TestHttpServer page([](const testsupport::TestRequest&) { return testsupport::TestReply{200, "up"}; });
    Settings::Override(Settings::PROBE_ADDRESS, page.Url("/"));
    Settings::Override(Settings::HTTP_TIMEOUT, "1");
    service.silent = true;
    opened.clear();
    syncedAt = -1;
    Start();
    EXPECT_FALSE(lastSync);
    EXPECT_EQ(opened, GameMaster::MAIN_SCREEN_NAME);
    EXPECT_NEAR(openedAt - syncedAt, 2.0, 0.05);
    EXPECT_GT(syncedAt, 0.9);  // the time-out, not an early give-up
    EXPECT_EQ(Live().actualLevel, 3);
    service.silent = false;
}
