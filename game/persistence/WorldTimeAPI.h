#pragma once
// The time of day from a world-time web service, fetched once before the first frame; until then
// (and when the service is absent or fails) the device's own local time.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Routine.h"
#include "game/shared/Singleton.h"

namespace VornBase {

// A local date and time (no zone), to the millisecond.
using DateTime = std::chrono::local_time<std::chrono::milliseconds>;

class WorldTimeAPI : public Singleton<WorldTimeAPI> {
public:
    static constexpr const char* PATH = "/api/ip";

    bool IsTimeLodaed = false;
    DateTime _currentDateTime{};
    int32_t _currentUnixTime = 0;

    // The time taken (fetched, or the device's at creation) moved on by the real time since.
    DateTime GetCurrentDateTime() const;

    // The date (first "^\d{4}-\d{2}-\d{2}") and the time (first "\d{2}:\d{2}:\d{2}") of the
    // service's text, read as a local date and time; fractions and zone offset are dropped.
    static std::optional<DateTime> ParseDateTime(const std::string& text);
    // "2024-03-05 07:08:09", the form the game shows a date and time in.
    static std::string Format(DateTime t);
    // The device's local time now.
    static DateTime DeviceNow();

    void Awake() override;
    void Start() override;
    std::string TypeName() const override { return "VornBase.WorldTimeAPI"; }

private:
    engine::Routine FetchTime();
    double takenAtRealtime_ = 0;
};

}  // namespace VornBase
