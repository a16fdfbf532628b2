/*
 * Keeps a running clock made of two values: a base date and time, and the engine's real-time
 * reading at the moment that base was taken. Awake fills both from the device, and Start launches
 * a coroutine that asks the web service and replaces both if the answer can be read.
 * GetCurrentDateTime adds the real time passed since the reading, so callers get a usable time
 * before, during and after the fetch.
 */
#include "game/persistence/WorldTimeAPI.h"

#include <cstdio>
#include <regex>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "game/persistence/TimeData.h"

namespace VornBase {

using std::chrono::milliseconds;

// The clock value counts seconds, so it is scaled to the milliseconds DateTime holds; the result
// has no fraction of a second.
DateTime WorldTimeAPI::DeviceNow() { return DateTime{milliseconds{engine::WallClock::LocalNow() * 1000}}; }

std::optional<DateTime> WorldTimeAPI::ParseDateTime(const std::string& text) {
    static const std::regex DATE{R"(^\d{4}-\d{2}-\d{2})"};
    static const std::regex TIME{R"(\d{2}:\d{2}:\d{2})"};
    std::smatch date, time;
    // The two parts are searched separately, so what stands between or after them does not matter:
    // "2024-03-05T07:08:09.123+01:00" becomes "2024-03-05 07:08:09".
    if (!std::regex_search(text, date, DATE) || !std::regex_search(text, time, TIME)) return std::nullopt;
    const std::string joined = engine::Format("{0} {1}", {date.str(), time.str()});
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(joined.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{unsigned(mo)}, std::chrono::day{unsigned(d)}};
    // The patterns check digits only. This turns away dates such as 2023-02-29 and times such as
    // 24:00:00 or a leap second's 23:59:60.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return DateTime{std::chrono::local_days{ymd} + std::chrono::hours{h} + std::chrono::minutes{mi} + std::chrono::seconds{s}};
}

std::string WorldTimeAPI::Format(DateTime t) {
    // floor rounds towards the past even before 1970, so t - day is never negative and splits
    // cleanly into hours, minutes and seconds.
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day ymd{day};
    const std::chrono::hh_mm_ss<milliseconds> hms{t - day};
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count()));
    return out;
}

void WorldTimeAPI::Awake() {
    Singleton<WorldTimeAPI>::Awake();
    _currentDateTime = DeviceNow();
    takenAtRealtime_ = engine::Time::realtimeSinceStartup();
}

void WorldTimeAPI::Start() { StartCoroutine(FetchTime()); }

DateTime WorldTimeAPI::GetCurrentDateTime() const {
    // Counted from when the time was taken, not from the app's start: a fetch that lands late
    // must not push the clock ahead by its own delay.
    const double since = engine::Time::realtimeSinceStartup() - takenAtRealtime_;
    // A base of 12:00:00 taken at 3.0 s and read at 10.5 s gives 12:00:07.500.
    return _currentDateTime + milliseconds{static_cast<int64_t>(since * 1000.0)};
}

engine::Routine WorldTimeAPI::FetchTime() {
    // PATH begins with a slash, so trailing slashes are cut from the host to keep the joined
    // address from doubling them. A host of slashes alone ends up empty and counts as not set.
    std::string host = engine::Settings::Get(engine::Settings::TIME_SERVICE_HOST);
    while (!host.empty() && host.back() == '/') host.pop_back();
    if (host.empty()) {
        engine::Log::Info("WorldTimeAPI: no time service host is set; the device time is kept");
        co_return;
    }
    engine::HttpRequest request;
    request.url = host + PATH;
    auto op = engine::Services::Http().Fetch(request);
    // Named, not a temporary in the co_await: g++ 12 mishandles captured temporaries there.
    const engine::WaitUntil answered{[op] { return op->isDone; }};
    co_await answered;
    if (!op->response.ok) {
        engine::Log::Warning("WorldTimeAPI: the time service failed (" + op->response.error + "); the device time is kept");
        co_return;
    }
    std::string error;
    std::optional<TimeData> data = TimeData::FromJson(op->response.body, error);
    std::optional<DateTime> parsed = data ? ParseDateTime(data->datetime) : std::nullopt;
    if (!parsed) {
        if (data) error = "\"datetime\" holds no date and time: " + data->datetime.substr(0, 60);
        engine::Log::Warning("WorldTimeAPI: unusable answer (" + error + "); the device time is kept");
        co_return;
    }
    // Base and reading must change together, or the elapsed time would be counted from the wrong
    // moment. Nothing is written before parsing succeeds, so each failure path above leaves the
    // device time running.
    _currentDateTime = *parsed;
    takenAtRealtime_ = engine::Time::realtimeSinceStartup();
    _currentUnixTime = data->unixtime;
    IsTimeLodaed = true;
}

}  // namespace VornBase
