// The rooms content file: the shipped rooms, and messages a designer can act on for broken ones.
#include <gtest/gtest.h>

#include <numeric>

#include "engine/storage/Paths.h"
#include "game/content/RoomContent.h"

using namespace VornBase;

namespace {

// Reads the real file through the content path, so it guards the data rather than the parser: the
// number of rooms, the prices in the first one, and totals that rise from room to room.
TEST(RoomContent, ShippedRoomsLastAndStartAffordable) {
    auto result = LoadRooms(engine::Paths::ContentPath() + "/rooms.json");
    ASSERT_TRUE(result.Ok()) << result.Error();
    const auto& rooms = result.value.rooms;
    // An ASSERT, because rooms[0] below needs at least one room to exist.
    ASSERT_GE(rooms.size(), 8u);
    // A new record holds 5 hammers at level 20: every first build of the tutorial is affordable.
    for (const auto& d : rooms[0].decorations) EXPECT_LE(d.cost, 5) << d.name;
    // Starting at 0 means the first room has to cost something too. Equal totals fail as well,
    // since the comparison is strict.
    int last = 0;
    for (const auto& room : rooms) {
        const int total = std::accumulate(room.decorations.begin(), room.decorations.end(), 0,
                                          [](int sum, const RoomDecorationData& d) { return sum + d.cost; });
        EXPECT_GT(total, last) << room.name << " should cost more than the room before it";
        last = total;
        EXPECT_FALSE(room.title.empty());
    }
}

// Replaces the first `from` in the fixture with `to`.
std::string Broken(const std::string& from, const std::string& to) {
    // A small file that loads: one room with a wall and five decorations. Costs and picture names
    // differ, so a search text such as the cost of 3 hits just one decoration.
    std::string text = R"({"cardSize": [480, 360], "lockedWallColour": "#404040", "lockedObjectColour": "#202020",
      "lock": {"name": "Lock", "at": [0, 0], "size": [100, 100], "parts": [{"shape": "box", "colour": "#ffcc00"}]},
      "rooms": [{"name": "Kitchen", "title": "rooms_kitchen",
        "pictures": [{"name": "Wall", "at": [0, 40], "size": [460, 260], "colour": "#808080", "wall": true}],
        "decorations": [
          {"name": "Fridge", "cost": 1, "button": [0, 0], "pictures": [{"name": "F", "at": [0, 0], "size": [50, 50], "parts": [{"shape": "box", "colour": "#ffffff"}]}]},
          {"name": "Stove", "cost": 2, "button": [0, 0], "pictures": [{"name": "S", "at": [0, 0], "size": [50, 50]}]},
          {"name": "Table", "cost": 3, "button": [0, 0], "pictures": [{"name": "T", "at": [0, 0], "size": [50, 50]}]},
          {"name": "Plant", "cost": 4, "button": [0, 0], "pictures": [{"name": "P", "at": [0, 0], "size": [50, 50]}]},
          {"name": "Clock", "cost": 5, "button": [0, 0], "pictures": [{"name": "C", "at": [0, 0], "size": [50, 50]}]}]}]})";
    // An empty search text returns the fixture untouched. A text that is not found fails the test,
    // because the case would otherwise go on with an unbroken file.
    if (!from.empty()) {
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

TEST(RoomContent, BrokenFilesNameTheirPlaceAndYieldNothing) {
    // The untouched fixture has to load first, or the errors below could come from the fixture
    // instead of the one change each case makes.
    ASSERT_TRUE(ParseRooms(Broken("", ""), "rooms.json").Ok()) << ParseRooms(Broken("", ""), "rooms.json").Error();
    // Each message is a part of the expected error, so some leave out the file or the room. Rooms
    // are counted from 1 in them. The doubled comma breaks the JSON itself. A picture at x = 300
    // lies outside because a card 480 wide reaches only 240 from its middle. Renaming S to F
    // clashes with the fridge's picture, so names must be unique across a room, not just within a
    // decoration. 1e40 fits no integer type and has to be refused with a message.
    const struct {
        std::string from, to, message;
    } cases[] = {
        {R"("cost": 3)", R"("cost": 0)", "rooms.json: room 1 \"Kitchen\": decoration \"Table\": cost 0 must be 1 to 9999 hammers"},
        {R"("shape": "box", "colour": "#ffffff")", R"("shape": "boks", "colour": "#ffffff")",
         "unknown shape \"boks\" (did you mean \"box\"?)"},
        {R"("wall": true)", R"("wall": false)", "room 1 \"Kitchen\": has no wall picture"},
        {R"("cardSize": [480, 360],)", R"("cardSize": [480, 360],,)", "rooms.json: parse error at line 1"},
        {R"({"name": "Clock", "cost": 5, "button": [0, 0], "pictures": [{"name": "C", "at": [0, 0], "size": [50, 50]}]})",
         R"({"name": "Clock", "cost": 5, "button": [0, 0], "pictures": [{"name": "C", "at": [0, 0], "size": [50, 50]}]},
            {"name": "Lamp", "cost": 5, "button": [0, 0], "pictures": [{"name": "L", "at": [0, 0], "size": [50, 50]}]})",
         "room 1 \"Kitchen\": has 6 decorations; every room has 5"},
        {R"("name": "T", "at": [0, 0])", R"("name": "T", "at": [300, 0])", "picture \"T\": at 300, 0 lies outside the card"},
        {R"("name": "T", "at": [0, 0])", R"("name": "T", "at": [0, 0], "colur": "#ff0000")",
         "unknown field \"colur\" (did you mean \"colour\"?)"},
        {R"("name": "S")", R"("name": "F")", "picture \"F\": the room already has a picture of this name"},
        {R"("lockedWallColour": "#404040")", R"("lockedWallColour": "grey")", "lockedWallColour must be a colour \"#rrggbb\", not \"grey\""},
        {R"("cost": 1)", R"("cost": 1e40)", "cost must be a whole number"},
    };
    // A failed parse hands out no rooms at all, not even those read before the fault, so a caller
    // can't show half a file.
    for (const auto& c : cases) {
        auto result = ParseRooms(Broken(c.from, c.to), "rooms.json");
        EXPECT_FALSE(result.Ok()) << c.to;
        EXPECT_NE(result.Error().find(c.message), std::string::npos) << "wanted: " << c.message << "\ngot: " << result.Error();
        EXPECT_TRUE(result.value.rooms.empty());
    }
    // A file that can't be opened is reported through the same result, with its path, like broken
    // content.
    auto missing = LoadRooms("/nonexistent/rooms.json");
    EXPECT_NE(missing.Error().find("/nonexistent/rooms.json: cannot be opened"), std::string::npos) << missing.Error();
}

}  // namespace
