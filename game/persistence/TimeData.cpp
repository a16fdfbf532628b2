/*
 * Turns the time service's answer into a TimeData, checking each field's type before reading it,
 * so that a malformed body ends in an error text and no result.
 */
#include "game/persistence/TimeData.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/storage/JsonText.h"

namespace VornBase {

std::optional<TimeData> TimeData::FromJson(const std::string& body, std::string& error) {
    const nlohmann::json j = engine::ReadJsonText(body).value;
    if (j.is_discarded() || !j.is_object()) {
        error = "the answer is not a JSON object";
        return std::nullopt;
    }
    TimeData t;
    auto dt = j.find("datetime");
    if (dt == j.end() || !dt->is_string()) {
        error = "the answer has no text \"datetime\"";
        return std::nullopt;
    }
    t.datetime = dt->get<std::string>();
    // An absent "unixtime" is accepted and leaves the field at 0.
    if (auto u = j.find("unixtime"); u != j.end()) {
        if (!u->is_number_integer()) {
            error = "\"unixtime\" is not a whole number";
            return std::nullopt;
        }
        // Read as 64 bits so that the range can be tested before narrowing: 2147483648, one above
        // the limit, is refused instead of wrapping to a negative number.
        const int64_t v = u->get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            error = "\"unixtime\" does not fit 32 bits";
            return std::nullopt;
        }
        t.unixtime = int32_t(v);
    }
    return t;
}

}  // namespace VornBase
