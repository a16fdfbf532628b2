// The network time: the service's date-time text read as a local time, the fetch with a scripted
// service, the device time until then, and the probe that shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/ScriptedHttpClient.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/ui/UI.h"
#include "game/levelflow/Test.h"
#include "game/persistence/TimeData.h"
#include "game/persistence/WorldTimeAPI.h"

using namespace engine;
using VornBase::DateTime;
using VornBase::WorldTimeAPI;

namespace {

// Builds the expected value from plain calendar parts. local_days carries no zone, so the result
// is the same on any machine, and an impossible date is not rejected here; callers pass real ones.
DateTime At(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    using namespace std::chrono;
    return DateTime{local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s}};
}

class WorldTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEchoToStderr(false);
        WallClock::Set(1700000000);  // 2023-11-14 22:13:20 as the device's local time
        Settings::Override(Settings::TIME_SERVICE_HOST, "http://time.test/");
    }
    void TearDown() override {
        // The engine goes first, so whatever its destruction runs still sees the test's host and
        // pinned clock.
        eng.reset();
        Settings::ClearOverrides();
        WallClock::UseSystemClock();
        Log::SetEchoToStderr(true);
    }
    // The time component with a service that answers `status` and `body`.
    WorldTimeAPI* Make(long status, std::string body) {
        // `status` and `body` are captured by copy because the handler runs in a later frame, long
        // after Make has returned.
        auto http = std::make_unique<ScriptedHttpClient>([status, body](const HttpRequest&) {
            HttpResponse r;
            r.status = status;
            // Status 0 stands for no connection at all: not ok, with "could not connect". 503
            // gives "HTTP 503", and 200 is ok with no error text.
            r.ok = status > 0 && status < 400;
            r.body = body;
            if (!r.ok) r.error = status ? "HTTP " + std::to_string(status) : "could not connect";
            return r;
        });
        // Taken before the move, which leaves `http` empty. It does not own the client, and the
        // next Make overwrites it.
        scripted = http.get();
        // Installed before the component is created, so a request made as early as its start-up
        // already reaches the script.
        Services::Get().InstallHttp(std::move(http));
        BuildScope scope;
        return GameObject::Create("WorldTimeAPI")->AddComponent<WorldTimeAPI>();
    }
    std::unique_ptr<Engine> eng = std::make_unique<Engine>();
    ScriptedHttpClient* scripted = nullptr;
};

}  // namespace

TEST(WorldTimeParse, DateAndTimeOfTheServiceTextWithoutFractionOrZone) {
    struct Case {
        const char* text;
        std::optional<DateTime> want;
    };
    // The zone offset is dropped, not applied: 07:08:09+01:00 stays 07:08:09 and does not become
    // 06:08:09. The fraction is cut off, and either T or a space may separate date and time.
    // February 30 and hour 25 have the right shape but are still refused.
    const Case cases[] = {
        {"2024-03-05T07:08:09.123456+01:00", At(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05 07:08:09", At(2024, 3, 5, 7, 8, 9)},
        {"1999-12-31T23:59:59Z", At(1999, 12, 31, 23, 59, 59)},
        {"T2024-03-05T07:08:09", std::nullopt},  // the date must open the text
        {"2024-03-05", std::nullopt},
        {"2024-02-30T07:08:09", std::nullopt},
        {"2024-03-05T25:08:09", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WorldTimeAPI::ParseDateTime(c.text), c.want);
    }
    EXPECT_EQ(WorldTimeAPI::Format(At(2024, 3, 5, 7, 8, 9)), "2024-03-05 07:08:09");
}

TEST(WorldTimeParse, AnswerBodiesThatCannotBeRead) {
    std::string error;
    // The two fields agree: 07:08:09 at +01:00 is 06:08:09 UTC, which is 1709618889.
    auto good = VornBase::TimeData::FromJson(R"({"datetime":"2024-03-05T07:08:09+01:00","unixtime":1709618889})", error);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->unixtime, 1709618889);
    // "[1]" is valid JSON but not an object. The last three vary only `unixtime`: a string, a
    // number too big for 32 bits, and one beyond the range of a double.
    for (const char* bad : {"not json", "[1]", R"({"unixtime":5})", R"({"datetime":7})",
                            R"({"datetime":"x","unixtime":"5"})", R"({"datetime":"x","unixtime":99999999999})",
                            R"({"datetime":"x","unixtime":1e400})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(VornBase::TimeData::FromJson(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(WorldTimeTest, BeforeAFetchItIsTheDeviceTimeMovedOnByRealTime) {
    WorldTimeAPI* api = Make(0, "");
    EXPECT_FALSE(api->IsTimeLodaed);
    const DateTime device = WorldTimeAPI::DeviceNow();
    EXPECT_EQ(api->_currentDateTime, device);
    // Only the second argument, the real time, moves on: 2 x 2.5 s gives the 5 s expected below,
    // although game time stands still.
    eng->Step(0.0f, 2.5f);  // the request fails in this frame's poll
    eng->Step(0.0f, 2.5f);
    EXPECT_FALSE(api->IsTimeLodaed);
    EXPECT_EQ(api->GetCurrentDateTime(), device + std::chrono::seconds{5});
    // One request over two frames: the failed one is not sent again straight away.
    ASSERT_EQ(scripted->requests.size(), 1u);
    EXPECT_EQ(scripted->requests[0].url, "http://time.test/api/ip");
    EXPECT_EQ(scripted->requests[0].method, "GET");
}

TEST_F(WorldTimeTest, AGoodAnswerSetsTheTimeAndUnixSeconds) {
    WorldTimeAPI* api = Make(200, R"({"datetime":"2024-03-05T07:08:09.123456+01:00","unixtime":1709618889})");
    eng->StepFrames(3);
    ASSERT_TRUE(api->IsTimeLodaed);
    // Still exactly the answer's time after three frames: the field keeps the base, and
    // GetCurrentDateTime adds the time passed since.
    EXPECT_EQ(api->_currentDateTime, At(2024, 3, 5, 7, 8, 9));
    EXPECT_EQ(api->_currentUnixTime, 1709618889);
    eng->Step(0.0f, 60.0f);
    // Counted from the answer's arrival: a frame after it, plus the minute.
    const auto ahead = api->GetCurrentDateTime() - At(2024, 3, 5, 7, 8, 9);
    EXPECT_GE(ahead, std::chrono::seconds{60});
    // The 34 ms of slack has room for one frame at 30 per second, 33.3 ms.
    EXPECT_LE(ahead, std::chrono::milliseconds{60034});
}

TEST_F(WorldTimeTest, FailuresKeepTheDeviceTime) {
    struct Case {
        const char* name;
        long status;
        const char* body;
    };
    // Each case breaks a different stage: connection, status, JSON, date text. The 503 carries a
    // readable body, so it also shows that a body is ignored when the status is an error.
    const Case cases[] = {
        {"no connection", 0, ""},
        {"error status", 503, R"({"datetime":"2024-03-05T07:08:09","unixtime":1})"},
        {"not json", 200, "<html>"},
        {"no date", 200, R"({"datetime":"soon","unixtime":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps the previous case's component and request out of this
        // one.
        eng = std::make_unique<Engine>();
        WorldTimeAPI* api = Make(c.status, c.body);
        const DateTime before = api->_currentDateTime;
        eng->StepFrames(3);
        EXPECT_FALSE(api->IsTimeLodaed);
        EXPECT_EQ(api->_currentDateTime, before);
        // Two of the bodies carry `unixtime` 1, so a half-applied answer would show up here.
        EXPECT_EQ(api->_currentUnixTime, 0);
    }
}

TEST_F(WorldTimeTest, WithoutAHostNothingIsAsked) {
    Settings::Override(Settings::TIME_SERVICE_HOST, "");
    // The answer is a good one, so the time can only stay unloaded because no request goes out.
    WorldTimeAPI* api = Make(200, R"({"datetime":"2024-03-05T07:08:09","unixtime":1})");
    eng->StepFrames(3);
    EXPECT_TRUE(scripted->requests.empty());
    EXPECT_FALSE(api->IsTimeLodaed);
}

TEST_F(WorldTimeTest, TheProbeShowsTheTimeOnARelease) {
    WorldTimeAPI* api = Make(200, R"({"datetime":"2024-03-05T07:08:09","unixtime":1})");
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    auto* text = CreateUIObject("Datetime", canvas->transform())->AddComponent<Text>();
    GameObject::Create("Test")->AddComponent<VornBase::Test>()->datetimeText = text;
    eng->StepFrames(3);
    ASSERT_TRUE(api->IsTimeLodaed);
    EXPECT_EQ(text->text, "") << "nothing before a release";
    Input::Tap({10, 10});
    eng->Step();
    // Compared to the minute only, since a few frames have passed since the answer; starting at
    // second 9, they cannot reach the next minute.
    EXPECT_EQ(text->text.substr(0, 16), "2024-03-05 07:08");
}
