#pragma once
// The world-time service's answer, by the service's own field names.
#include <cstdint>
#include <optional>
#include <string>

namespace VornBase {

struct TimeData {
    std::string datetime;
    int32_t unixtime = 0;

    // The answer body as JSON; none (with `error` said) when it is not an object with a text
    // `datetime` and, if present, a whole-number `unixtime` that fits 32 bits.
    static std::optional<TimeData> FromJson(const std::string& body, std::string& error);
};

}  // namespace VornBase
