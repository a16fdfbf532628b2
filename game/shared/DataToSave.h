#pragma once
// The player record: everything about the player's progress that survives a restart. Both stored
// forms (the local binary file and the cloud JSON text) carry these twelve fields in this order.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VornBase {

class DataToSave {
public:
    static constexpr const char* TYPE_NAME = "VornBase.DataToSave";
    static constexpr size_t FIELD_COUNT = 12;
    // Field names in stored order; both stored forms key on them.
    static const std::array<std::string_view, FIELD_COUNT> FIELD_NAMES;

    int32_t actualLevel = 0;
    int32_t goldCoins = 0;
    int32_t totalStars = 0;
    int32_t totalHammers = 0;
    int64_t lastDailyReward = 0;
    int32_t roomNumber = 0;
    // Shared rather than copied: a saved copy and the live record hold the same array, and the
    // array may be absent (nullptr).
    std::shared_ptr<std::vector<int32_t>> roomObjectsUnlocked;
    int32_t boosterIman = 0;
    int32_t boosterBorrador = 0;
    int32_t boosterRemoli = 0;
    int32_t boosterGel = 0;
    bool starterPackBuyed = false;
};

// `value` + `amount` kept within 32 bits: a counter of a record that holds extreme values stops at
// the limit instead of wrapping round.
constexpr int32_t AddCapped(int32_t value, int64_t amount) {
    const int64_t sum = int64_t(value) + amount;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
}
// The level a record's `actualLevel` plays: one below 1 plays as level 1.
constexpr int32_t PlayedLevel(int32_t actualLevel) { return actualLevel < 1 ? 1 : actualLevel; }

// Field by field, the room arrays by content (absent equals only absent).
bool operator==(const DataToSave& a, const DataToSave& b);

// A record read from one of the stored forms: either the whole record, or none and the reason.
struct DataToSaveReadResult {
    std::optional<DataToSave> record;
    std::string error;

    explicit operator bool() const { return record.has_value(); }
};

}  // namespace VornBase
