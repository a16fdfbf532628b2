#include "game/shared/DataToSaveJson.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace VornBase {

using Json = nlohmann::ordered_json;

namespace {

struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A bad value as it appears in the text, cut short so a huge one cannot flood the log.
std::string Shown(const Json& value) {
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return text;
}

int64_t ReadInteger(const Json& value, std::string_view key, int64_t lo, int64_t hi) {
    int64_t n = 0;
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        n = value.get<int64_t>();
    } else if (value.is_number_unsigned()) {
        auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(hi))
            throw FieldError(std::string(key) + " is out of range: " + Shown(value));
        n = static_cast<int64_t>(u);
    } else {
        throw FieldError(std::string(key) + " is not an integer: " + Shown(value));
    }
    if (n < lo || n > hi) throw FieldError(std::string(key) + " is out of range: " + Shown(value));
    return n;
}

int32_t ReadInt32(const Json& value, std::string_view key) {
    return static_cast<int32_t>(ReadInteger(value, key, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::string DataToSaveJson::Write(const DataToSave& r) {
    Json j = Json::object();
    j["actualLevel"] = r.actualLevel;
    j["goldCoins"] = r.goldCoins;
    j["totalStars"] = r.totalStars;
    j["totalHammers"] = r.totalHammers;
    j["lastDailyReward"] = r.lastDailyReward;
    j["roomNumber"] = r.roomNumber;
    j["roomObjectsUnlocked"] = r.roomObjectsUnlocked ? Json(*r.roomObjectsUnlocked) : Json::array();
    j["boosterIman"] = r.boosterIman;
    j["boosterBorrador"] = r.boosterBorrador;
    j["boosterRemoli"] = r.boosterRemoli;
    j["boosterGel"] = r.boosterGel;
    j["starterPackBuyed"] = r.starterPackBuyed;
    return j.dump();
}

DataToSaveReadResult DataToSaveJson::Read(std::string_view text) {
    DataToSaveReadResult result;
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        result.error = "player record text is not valid JSON";
        return result;
    }
    if (!j.is_object()) {
        result.error = std::string("player record text is a JSON ") + j.type_name() + ", not an object";
        return result;
    }
    try {
        DataToSave r;
        for (const auto& [key, value] : j.items()) {
            if (key == "actualLevel") r.actualLevel = ReadInt32(value, key);
            else if (key == "goldCoins") r.goldCoins = ReadInt32(value, key);
            else if (key == "totalStars") r.totalStars = ReadInt32(value, key);
            else if (key == "totalHammers") r.totalHammers = ReadInt32(value, key);
            else if (key == "lastDailyReward")
                r.lastDailyReward = ReadInteger(value, key, std::numeric_limits<int64_t>::min(),
                                                std::numeric_limits<int64_t>::max());
            else if (key == "roomNumber") r.roomNumber = ReadInt32(value, key);
            else if (key == "roomObjectsUnlocked") {
                if (value.is_null()) {
                    r.roomObjectsUnlocked.reset();
                } else if (value.is_array()) {
                    auto rooms = std::make_shared<std::vector<int32_t>>();
                    rooms->reserve(value.size());
                    for (const Json& e : value) rooms->push_back(ReadInt32(e, "roomObjectsUnlocked element"));
                    r.roomObjectsUnlocked = std::move(rooms);
                } else {
                    throw FieldError("roomObjectsUnlocked is not an array: " + Shown(value));
                }
            }
            else if (key == "boosterIman") r.boosterIman = ReadInt32(value, key);
            else if (key == "boosterBorrador") r.boosterBorrador = ReadInt32(value, key);
            else if (key == "boosterRemoli") r.boosterRemoli = ReadInt32(value, key);
            else if (key == "boosterGel") r.boosterGel = ReadInt32(value, key);
            else if (key == "starterPackBuyed") {
                if (!value.is_boolean()) throw FieldError("starterPackBuyed is not true or false: " + Shown(value));
                r.starterPackBuyed = value.get<bool>();
            }
            // Other keys belong to someone else's version of the record: ignored.
        }
        result.record = std::move(r);
    } catch (const FieldError& e) {
        result.error = std::string("player record text: ") + e.what();
    }
    return result;
}

}  // namespace VornBase
