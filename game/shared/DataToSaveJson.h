#pragma once
// The cloud copy's form of the player record: one JSON object, the twelve fields in stored order,
// no whitespace, exactly as the original game's JSON utility wrote it.
#include <string>
#include <string_view>

#include "game/shared/DataToSave.h"

namespace VornBase {

class DataToSaveJson {
public:
    // An absent room array is written as [] (as the original JSON utility did), so the text
    // always has all twelve keys with values of their own type.
    static std::string Write(const DataToSave& record);
    // Keys map to fields by name. Missing keys keep the all-zero default, unknown keys are
    // ignored, null for the room array means absent. A text that is not a JSON object, or a known
    // key with a value of the wrong type or out of range, gives no record and says why.
    static DataToSaveReadResult Read(std::string_view text);
};

}  // namespace VornBase
