/*
 * Checks how settings are looked up and how they are shown in logs. The fixture gives each test
 * separate data and content folders and clears the overrides and one environment variable. Tests
 * then write JSON files, call Reload when a file changes after a lookup, and compare the value and
 * its reported source.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/services/Settings.h"
#include "TestDir.h"

using namespace engine;

namespace {
// Content and data folders of their own, and no stray environment.
struct SettingsFixture : ::testing::Test {
    enginetest::TempDataDir data;
    enginetest::TempDataDir content;
    void SetUp() override {
        // Needed although TempDataDir sets this path itself: content is constructed after data, so
        // the data path points at the content folder until this line.
        Paths::SetPersistentDataPath(data.path.string());
        Paths::SetContentPath(content.path.string());
        unsetenv("TRINKET_PROBE_ADDRESS");
        Settings::ClearOverrides();
        Settings::Reload();
    }
    void TearDown() override {
        unsetenv("TRINKET_PROBE_ADDRESS");
        Settings::ClearOverrides();
        Settings::Reload();
    }
};
}  // namespace

TEST_F(SettingsFixture, OverrideBeatsEnvironmentBeatsDataFileBeatsContent) {
    content.Write("settings.json", R"({"probe_address": "http://content", "time_service_host": "http://time", "offline": false})");
    // No Reload is needed here: the file was written after the one in SetUp, and this first lookup
    // still finds it.
    EXPECT_EQ(Settings::Get(Settings::PROBE_ADDRESS), "http://content");
    EXPECT_EQ(Settings::Source(Settings::PROBE_ADDRESS), "content");

    data.Write("settings.json", R"({"probe_address": "http://data"})");
    Settings::Reload();
    EXPECT_EQ(Settings::Get(Settings::PROBE_ADDRESS), "http://data");
    EXPECT_EQ(Settings::Get(Settings::TIME_SERVICE_HOST), "http://time");  // the rest still from content

    // Unlike a changed file, the variable takes effect at the next Get without a Reload.
    setenv("TRINKET_PROBE_ADDRESS", "http://env", 1);
    EXPECT_EQ(Settings::Get(Settings::PROBE_ADDRESS), "http://env");
    EXPECT_EQ(Settings::Source(Settings::PROBE_ADDRESS), "environment");

    Settings::Override(Settings::PROBE_ADDRESS, "http://override");
    EXPECT_EQ(Settings::Get(Settings::PROBE_ADDRESS), "http://override");
    EXPECT_EQ(Settings::EnvironmentName("cloud_service_url"), "TRINKET_CLOUD_SERVICE_URL");

    // The default is true, so a false result must come from the stored value.
    EXPECT_FALSE(Settings::GetBool(Settings::OFFLINE, true));
    EXPECT_EQ(Settings::Get("nothing", "fallback"), "fallback");
    EXPECT_FALSE(Settings::Has("nothing"));
}

TEST_F(SettingsFixture, SecretsNeverReachTheLog) {
    content.Write("settings.json", R"({"service_password": "hunter2", "cloud_service_url": "https://cloud.test"})");
    EXPECT_EQ(Settings::Get("service_password"), "hunter2");
    EXPECT_TRUE(Settings::IsSecret("service_password"));
    EXPECT_EQ(Settings::ForLog("service_password"), "(hidden)");
    EXPECT_EQ(Settings::ForLog(Settings::CLOUD_SERVICE_URL), "https://cloud.test");
    EXPECT_EQ(Settings::ForLog(Settings::ANALYTICS_ADDRESS), "(not set)");
    const std::string all = Settings::Describe();
    EXPECT_NE(all.find("service_password = (hidden) [content]"), std::string::npos);
    EXPECT_EQ(all.find("hunter2"), std::string::npos);

    // A damaged player file is reported without quoting it, and ignored.
    std::vector<std::string> logged;
    Log::SetEchoToStderr(false);
    int token = Log::AddListener([&](LogLevel, const std::string& m) { logged.push_back(m); });
    // The text stops inside the string value, with no closing quote or brace, so it cannot parse.
    data.Write("settings.json", R"({"service_password": "s3cret-typo)");
    Settings::Reload();
    EXPECT_EQ(Settings::Get("service_password"), "hunter2");
    // Removed before the ASSERT below, which can return early, because the listener holds a
    // reference to the local vector.
    Log::RemoveListener(token);
    Log::SetEchoToStderr(true);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("not valid JSON"), std::string::npos);
    EXPECT_EQ(logged[0].find("s3cret"), std::string::npos);
}
