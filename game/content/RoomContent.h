#pragma once
// Reading and checking content/rooms.json. Every problem names the room, the decoration and the
// picture, so a designer can find it; a file with any problem yields no rooms.
#include <string>

#include "game/content/ContentResult.h"
#include "game/content/RoomData.h"

namespace VornBase {

// `source` is the name used in messages, usually the path.
ContentResult<RoomsData> ParseRooms(const std::string& text, const std::string& source);
ContentResult<RoomsData> LoadRooms(const std::string& path);

}  // namespace VornBase
