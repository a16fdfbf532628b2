#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/services/Analytics.h"
#include "engine/services/ScriptedHttpClient.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "TestDir.h"

using namespace engine;
using nlohmann::json;

TEST(AnalyticsTest, EachEventIsOneJsonLineWrittenAtOnce) {
    enginetest::TempDataDir dir;
    Analytics::Reset();
    WallClock::Set(1700000000);
    Analytics::Initialize();
    Analytics::ProgressionEvent(ProgressionStatus::Start, "normal", "4");
    EXPECT_EQ(dir.Lines("analytics.jsonl").size(), 1u);  // flushed per event
    Analytics::ProgressionEvent(ProgressionStatus::Complete, "normal", "4", 1250);
    Analytics::ProgressionEvent(ProgressionStatus::Undefined, "normal", "PayForFullBar");
    Analytics::ResourceEvent(ResourceFlow::Sink, "Coin", 290, "FullBarCoins", "InGame");
    WallClock::UseSystemClock();

    auto lines = dir.Lines("analytics.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    auto start = json::parse(lines[0]);
    EXPECT_EQ(start["time"], 1700000000);
    EXPECT_EQ(start["event"], "progression");
    EXPECT_EQ(start["status"], "Start");
    EXPECT_EQ(start["progression1"], "normal");
    EXPECT_EQ(start["progression2"], "4");
    EXPECT_FALSE(start.contains("score"));
    EXPECT_EQ(json::parse(lines[1])["score"], 1250);
    EXPECT_EQ(json::parse(lines[2])["status"], "Undefined");
    auto sink = json::parse(lines[3]);
    EXPECT_EQ(sink["event"], "resource");
    EXPECT_EQ(sink["flow"], "Sink");
    EXPECT_EQ(sink["currency"], "Coin");
    EXPECT_EQ(sink["amount"], 290.0);
    EXPECT_EQ(sink["itemType"], "FullBarCoins");
    EXPECT_EQ(sink["itemId"], "InGame");
}

// Texts with quotes, line breaks or broken UTF-8 never split or corrupt a line.
TEST(AnalyticsTest, AwkwardTextsStayOnOneValidLine) {
    enginetest::TempDataDir dir;
    Analytics::Reset();
    Analytics::ResourceEvent(ResourceFlow::Source, "Co\"in\n", 1.5f, std::string("bad\xff"), "Main");
    auto lines = dir.Lines("analytics.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    auto e = json::parse(lines[0]);
    EXPECT_EQ(e["currency"], "Co\"in\n");
    EXPECT_EQ(e["amount"], 1.5);
    EXPECT_TRUE(Analytics::IsInitialized());  // the first event initialises on its own
}

// With an analytics address the line also goes out, in the background, exactly as written.
TEST(AnalyticsTest, PostsEachLineToTheAnalyticsAddressWhenOneIsSet) {
    enginetest::TempDataDir dir;
    engine::Engine eng;
    auto scripted = std::make_unique<ScriptedHttpClient>([](const HttpRequest&) { HttpResponse r; r.ok = true; return r; });
    auto* http = scripted.get();
    Services::Get().InstallHttp(std::move(scripted));
    Settings::Override(Settings::ANALYTICS_ADDRESS, "http://collector.test/events");
    Analytics::Reset();
    Analytics::Initialize();
    Analytics::ResourceEvent(ResourceFlow::Source, "Lives", 5, "Livesx5", "Main");
    eng.Step();
    Settings::ClearOverrides();
    Analytics::Reset();
    ASSERT_EQ(http->requests.size(), 1u);
    EXPECT_EQ(http->requests[0].method, "POST");
    EXPECT_EQ(http->requests[0].url, "http://collector.test/events");
    EXPECT_EQ(http->requests[0].body, dir.Lines("analytics.jsonl").at(0));
}
