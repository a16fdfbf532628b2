/*
 * Holds the frame clocks as plain statics and a wall clock with an optional override. Once set,
 * the override answers both Now and LocalNow until it is cleared.
 */
#include "engine/core/Time.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace engine {

float Time::deltaTime = 0;
float Time::unscaledDeltaTime = 0;
double Time::time = 0;
double Time::unscaledTime = 0;
int64_t Time::frameCount = 0;
float Time::maximumDeltaTime = 1.0f / 3.0f;

// Leaves maximumDeltaTime as it is, since that is a setting and not a clock.
void Time::Reset() {
    deltaTime = unscaledDeltaTime = 0;
    time = unscaledTime = 0;
    frameCount = 0;
}

namespace {
std::optional<int64_t>& Fake() {
    static std::optional<int64_t> t;
    return t;
}
}  // namespace

int64_t WallClock::Now() {
    if (Fake()) return *Fake();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t WallClock::LocalNow() {
    if (Fake()) return *Fake();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // At UTC+2 this adds 7200 seconds.
    return int64_t(now) + local.tm_gmtoff;
}

void WallClock::Set(int64_t unixSeconds) { Fake() = unixSeconds; }
// Without an override this starts from the system time, and the clock then stands still at the
// result.
void WallClock::Advance(int64_t seconds) { Fake() = (Fake() ? *Fake() : Now()) + seconds; }
void WallClock::UseSystemClock() { Fake().reset(); }
bool WallClock::IsFake() { return Fake().has_value(); }

}  // namespace engine
