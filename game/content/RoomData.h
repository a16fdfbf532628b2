#pragma once
// The rooms as content/rooms.json describes them: each room card's pictures (walls and fixed
// furniture), its five decorations with their hammer costs and pictures, and the lock picture and
// tints every locked room shares. Positions and sizes are in card units, from the card's centre.
#include <array>
#include <string>
#include <vector>

namespace VornBase {

// Every room has this many decorations: the record keeps one built flag for each.
inline constexpr int ROOM_DECORATIONS = 5;

// One solid of a picture drawn from the mesh generator's shapes.
struct RoomPartData {
    std::string shape;   // one of the mesh generator's shapes
    std::string colour;  // "#rrggbb"
    std::array<float, 3> at{0, 0, 0};
    std::array<float, 3> scale{1, 1, 1};
    std::array<float, 3> turn{0, 0, 0};  // degrees about x, y, z
};

// A picture of a room card: a flat panel of one colour when it has no parts, else a small
// picture rendered from its parts as the game's icons are.
struct RoomPictureData {
    std::string name;
    std::array<float, 2> at{0, 0};
    std::array<float, 2> size{0, 0};
    std::string colour = "#ffffff";  // a panel's colour; pictures of parts keep their parts' colours
    float corner = 0;                // a panel's rounded corners
    bool wall = false;
    std::vector<RoomPartData> parts;
};

struct RoomDecorationData {
    std::string name;
    int cost = 1;
    std::array<float, 2> button{0, 0};  // where its build button stands
    std::vector<RoomPictureData> pictures;
};

struct RoomData {
    std::string name;
    std::string title;  // locale key of the room's name
    std::vector<RoomPictureData> pictures;
    std::vector<RoomDecorationData> decorations;
};

struct RoomsData {
    std::array<float, 2> cardSize{480, 360};
    std::string lockedWallColour = "#6b6f80";
    std::string lockedObjectColour = "#3a3d4a";
    RoomPictureData lock;
    std::vector<RoomData> rooms;
};

}  // namespace VornBase
