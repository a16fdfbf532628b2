#pragma once
// The local file's form of the player record: the .NET binary object stream (MS-NRBF) of one
// VornBase.DataToSave, byte for byte as BinaryFormatter writes it, so files move between the
// original game and this one.
#include <cstdint>
#include <span>
#include <vector>

#include "game/shared/DataToSave.h"

namespace VornBase {

class DataToSaveBinary {
public:
    // The ids BinaryFormatter hands out for this graph: the record first, then its library, then
    // the room array it meets among the members.
    static constexpr int32_t ROOT_ID = 1;
    static constexpr int32_t LIBRARY_ID = 2;
    static constexpr int32_t ARRAY_ID = 3;
    // The code library that declared the record in the original game. Readers accept any name.
    static constexpr const char* LIBRARY_NAME =
        "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

    static std::vector<uint8_t> Write(const DataToSave& record);
    // Checks the whole stream; a fault anywhere gives no record and says what and where.
    static DataToSaveReadResult Read(std::span<const uint8_t> bytes);
};

}  // namespace VornBase
