/*
 * Turns the rooms' JSON text into RoomsData, checking it on the way down from root to room,
 * decoration, picture and part. Limits on positions and sizes depend on the card, so the card size
 * is read and checked before the lock and the rooms. Nested readers append to one shared error
 * list, but each has its own failed flag, so failure is passed up by return value, by a bool
 * reference or by MarkFailed. Loops go on past a bad entry to report more problems in one run, and
 * the value is set only when the result is Ok.
 */
#include "game/content/RoomContent.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "game/content/ContentLoader.h"
#include "game/content/JsonFieldReader.h"

namespace VornBase {

namespace {

using nlohmann::json;

// Inclusive upper limit of a decoration's cost in hammers; the lower limit is 1.
constexpr int MAX_COST = 9999;
// Parts are placed in the picture's own units, about one across; far outside is a typo.
constexpr float MAX_PART_OFFSET = 10;
constexpr float MAX_PART_SCALE = 10;

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Used to compare names without regard to case. It works byte by byte, and the unsigned char
// parameter keeps bytes above 127 from reaching tolower as negative values, which is undefined.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Shortens a number for messages. to_string writes six decimals, so 0.5 comes as "0.500000" and is
// cut to "0.5", while 10 becomes "10." and then loses its point. The point also stops the cut from
// eating the zeros of whole numbers.
std::string Number(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// An optional array of N finite numbers.
template <size_t N>
void Numbers(JsonFieldReader& in, const std::string& key, std::array<float, N>& out, bool required) {
    // An absent optional key leaves the caller's defaults in place, such as a scale of 1, 1, 1.
    const json* v = in.Find(key, required);
    if (!v) return;
    // The length must match exactly. For an array of the wrong length the message adds the length
    // found, as in "not an array of 2".
    if (!v->is_array() || v->size() != N) {
        in.Fail(key + " must be an array of " + std::to_string(N) + " numbers, not " + JsonKindName(*v) +
                (v->is_array() ? " of " + std::to_string(v->size()) : ""));
        return;
    }
    for (size_t i = 0; i < N; ++i) {
        const json& e = (*v)[i];
        if (!e.is_number() || !std::isfinite(e.get<double>()) || std::fabs(e.get<double>()) > 1e6) {
            in.Fail(key + "[" + std::to_string(i) + "] must be a number, not " + JsonKindName(e));
            return;
        }
        // Elements are stored as they pass, so a bad third element leaves the first two already
        // changed. Callers must check Failed before using the array.
        out[i] = e.get<float>();
    }
}

// Checks the colour by parsing it but keeps the original text; the parsed rgb values are dropped.
void Colour(JsonFieldReader& in, const std::string& key, std::string& out, bool required) {
    const json* v = in.Find(key, required);
    if (!v) return;
    std::array<float, 3> rgb{};
    if (!v->is_string() || !ParseHexColour(v->get<std::string>(), rgb)) {
        in.Fail(key + " must be a colour \"#rrggbb\", not " + (v->is_string() ? Quote(v->get<std::string>()) : JsonKindName(*v)));
        return;
    }
    out = v->get<std::string>();
}

// Returns true only for a part that passed every check. On false the messages are already in
// errors and the part may be half filled, so the caller has to drop it and mark its own reader
// failed.
bool ReadPart(const json& entry, const std::string& label, RoomPartData& part, std::vector<std::string>& errors) {
    if (!entry.is_object()) {
        errors.push_back(label + ": must be an object, not " + JsonKindName(entry));
        return false;
    }
    JsonFieldReader in(entry, label, errors);
    in.String("shape", part.shape);
    Colour(in, "colour", part.colour, true);
    Numbers(in, "at", part.at, false);
    Numbers(in, "scale", part.scale, false);
    Numbers(in, "turn", part.turn, false);
    in.RejectUnknownFields();
    // The checks below need complete values: without this return a missing shape would also be
    // reported as an unknown one.
    if (in.Failed()) return false;
    const auto& shapes = ItemShapes();
    // Letters need a font and a letter; a room has no use for them.
    if (part.shape == "letter" || std::find(shapes.begin(), shapes.end(), part.shape) == shapes.end()) {
        std::vector<std::string> known;
        // Leaves "letter" out of the candidates so that the hint cannot suggest a shape this check
        // refuses.
        for (const auto& s : shapes)
            if (s != "letter") known.push_back(s);
        in.Fail("unknown shape " + Quote(part.shape) + SuggestName(part.shape, known));
    }
    // Stops at the first bad axis, so a part gets at most one message about its scale; the offsets
    // below work the same way.
    for (float s : part.scale)
        if (s <= 0 || s > MAX_PART_SCALE) {
            in.Fail("scale " + Number(s) + " must be above 0 and at most " + Number(MAX_PART_SCALE));
            break;
        }
    for (float a : part.at)
        if (std::fabs(a) > MAX_PART_OFFSET) {
            in.Fail("at " + Number(a) + " is more than " + Number(MAX_PART_OFFSET) + " from the picture's centre");
            break;
        }
    return !in.Failed();
}

// Reads one picture, used for the lock as well as for rooms and decorations. The card must already
// hold its final size, because the limits on size and position are taken from it.
bool ReadPicture(const json& entry, const std::string& label, const std::array<float, 2>& card, RoomPictureData& picture,
                 std::vector<std::string>& errors) {
    if (!entry.is_object()) {
        errors.push_back(label + ": must be an object, not " + JsonKindName(entry));
        return false;
    }
    JsonFieldReader in(entry, label, errors);
    in.String("name", picture.name);
    Numbers(in, "at", picture.at, true);
    Numbers(in, "size", picture.size, true);
    Colour(in, "colour", picture.colour, false);
    // Float treats its key as required, so it is called only once Find has shown that the optional
    // corner is there.
    if (in.Find("corner", false)) in.Float("corner", picture.corner);
    in.Bool("wall", picture.wall, false);
    const json* parts = in.Array("parts", false);
    in.RejectUnknownFields();
    if (in.Failed()) return false;
    // A picture may be larger than the card, up to twice each side: a 480 x 360 card allows 960 x
    // 720.
    if (picture.size[0] <= 0 || picture.size[1] <= 0 || picture.size[0] > 2 * card[0] || picture.size[1] > 2 * card[1])
        in.Fail("size " + Number(picture.size[0]) + " x " + Number(picture.size[1]) +
                " must be above 0 and at most twice the card (" + Number(2 * card[0]) + " x " + Number(2 * card[1]) + ")");
    // Positions count from the card's centre, so a 480 x 360 card allows -240 to 240 across and
    // -180 to 180 up and down. Only the position is tested, and the picture's edges may reach past
    // the card.
    if (std::fabs(picture.at[0]) > card[0] / 2 || std::fabs(picture.at[1]) > card[1] / 2)
        in.Fail("at " + Number(picture.at[0]) + ", " + Number(picture.at[1]) + " lies outside the card (" +
                Number(card[0]) + " x " + Number(card[1]) + ", centred on 0, 0)");
    // Corners on one side may at most meet in its middle: an 80 x 40 picture takes a corner of up
    // to 20.
    if (picture.corner < 0 || picture.corner > std::min(picture.size[0], picture.size[1]) / 2)
        in.Fail("corner " + Number(picture.corner) + " must be between 0 and half the picture's shorter side");
    // An absent list makes a plain panel, while a list that is present but empty is reported as an
    // error.
    if (parts) {
        if (parts->empty()) in.Fail("parts is empty; leave it out for a plain panel");
        for (size_t i = 0; i < parts->size(); ++i) {
            RoomPartData part;
            if (ReadPart((*parts)[i], label + ": part " + std::to_string(i), part, errors))
                picture.parts.push_back(std::move(part));
            else
                in.MarkFailed();
        }
    }
    return !in.Failed();
}

// Reads "pictures" of an object into `out`; names must differ within `names`.
void ReadPictures(JsonFieldReader& in, const std::string& label, const std::array<float, 2>& card,
                  std::vector<RoomPictureData>& out, std::set<std::string>& names, std::vector<std::string>& errors) {
    // A null return needs no message here, as Array has already recorded the missing or ill-typed
    // list in the caller's reader.
    const json* list = in.Array("pictures");
    if (!list) return;
    if (list->empty()) in.Fail("has no pictures");
    for (size_t i = 0; i < list->size(); ++i) {
        const json& entry = (*list)[i];
        std::string where = label + ": picture " + std::to_string(i);
        // The entry has not been checked yet, so its name is used only if it is really a string.
        // Otherwise the label keeps the index, which counts from 0.
        if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
            where = label + ": picture " + Quote(entry["name"].get<std::string>());
        RoomPictureData picture;
        if (!ReadPicture(entry, where, card, picture, errors)) {
            in.MarkFailed();
            continue;
        }
        // The set is shared by the room's own pictures and those of its decorations, so "Lamp" in
        // one and "lamp" in another collide. Only pictures that passed their checks take up a
        // name.
        if (!names.insert(Lower(picture.name)).second) {
            errors.push_back(where + ": the room already has a picture of this name");
            in.MarkFailed();
            continue;
        }
        out.push_back(std::move(picture));
    }
}

// Sets failed to true on any problem and never clears it, so the caller has to pass it in as
// false.
void ReadDecoration(const json& entry, const std::string& label, const std::array<float, 2>& card, RoomDecorationData& d,
                    std::set<std::string>& pictureNames, std::vector<std::string>& errors, bool& failed) {
    if (!entry.is_object()) {
        errors.push_back(label + ": must be an object, not " + JsonKindName(entry));
        failed = true;
        return;
    }
    JsonFieldReader in(entry, label, errors);
    in.String("name", d.name);
    in.Int("cost", d.cost);
    Numbers(in, "button", d.button, true);
    ReadPictures(in, label, card, d.pictures, pictureNames, errors);
    in.RejectUnknownFields();
    // Range checks wait for a clean read, so a missing or ill-typed field is not reported a second
    // time through its default value.
    if (!in.Failed() && (d.cost < 1 || d.cost > MAX_COST))
        in.Fail("cost " + std::to_string(d.cost) + " must be 1 to " + std::to_string(MAX_COST) + " hammers");
    if (!in.Failed() && (std::fabs(d.button[0]) > card[0] / 2 || std::fabs(d.button[1]) > card[1] / 2))
        in.Fail("button lies outside the card");
    // Walls are allowed only among the room's own pictures. This looks at the pictures that were
    // accepted, even if others in the list failed.
    for (const auto& p : d.pictures)
        if (p.wall) in.Fail("picture " + Quote(p.name) + ": a decoration's pictures cannot be walls");
    if (in.Failed()) failed = true;
}

// Reads the room's own pictures before its decorations, so a name used in both is reported at the
// decoration. Like ReadDecoration, it only ever sets failed to true.
void ReadRoom(const json& entry, const std::string& label, const std::array<float, 2>& card, RoomData& room,
              std::vector<std::string>& errors, bool& failed) {
    if (!entry.is_object()) {
        errors.push_back(label + ": must be an object, not " + JsonKindName(entry));
        failed = true;
        return;
    }
    JsonFieldReader in(entry, label, errors);
    in.String("name", room.name);
    in.String("title", room.title);
    std::set<std::string> pictureNames;
    ReadPictures(in, label, card, room.pictures, pictureNames, errors);
    const json* decorations = in.Array("decorations");
    // Can run before the decorations are walked: Array has already noted that key, and each
    // decoration checks its own fields.
    in.RejectUnknownFields();
    if (decorations) {
        // A wrong count fails the room, but the entries present are still read so that their own
        // problems show up too.
        if (decorations->size() != size_t(ROOM_DECORATIONS))
            in.Fail("has " + std::to_string(decorations->size()) + " decorations; every room has " +
                    std::to_string(ROOM_DECORATIONS));
        std::set<std::string> names;
        for (size_t i = 0; i < decorations->size(); ++i) {
            const json& e = (*decorations)[i];
            // Decorations are counted from 1 in messages, unlike pictures and parts, which count
            // from 0.
            std::string where = label + ": decoration " + std::to_string(i + 1);
            if (e.is_object() && e.contains("name") && e["name"].is_string())
                where = label + ": decoration " + Quote(e["name"].get<std::string>());
            RoomDecorationData d;
            bool bad = false;
            ReadDecoration(e, where, card, d, pictureNames, errors, bad);
            if (bad) {
                in.MarkFailed();
                continue;
            }
            if (!names.insert(Lower(d.name)).second) {
                errors.push_back(where + ": the room already has a decoration of this name");
                in.MarkFailed();
            }
            room.decorations.push_back(std::move(d));
        }
    }
    // Asked only of a room without other failures, because a wall picture dropped for a bad field
    // would otherwise also be reported as missing.
    if (!in.Failed() && std::none_of(room.pictures.begin(), room.pictures.end(), [](const auto& p) { return p.wall; }))
        in.Fail("has no wall picture (\"wall\": true)");
    if (!in.Failed() && room.title.empty()) in.Fail("title is empty");
    if (in.Failed()) failed = true;
}

}  // namespace

// Problems in the text end up in the result's errors, not in its value. RoomsData is built in a
// local variable first, so a partly read set never gets into the result.
ContentResult<RoomsData> ParseRooms(const std::string& text, const std::string& source) {
    ContentResult<RoomsData> result;
    json root;
    if (!ParseContentJson(text, source, root, result.errors)) return result;
    if (!root.is_object()) {
        result.errors.push_back(source + ": must hold an object with \"rooms\", not " + JsonKindName(root));
        return result;
    }
    RoomsData data;
    JsonFieldReader in(root, source, result.errors);
    Numbers(in, "cardSize", data.cardSize, true);
    Colour(in, "lockedWallColour", data.lockedWallColour, true);
    Colour(in, "lockedObjectColour", data.lockedObjectColour, true);
    const json* lock = in.Find("lock", true);
    const json* rooms = in.Array("rooms");
    in.RejectUnknownFields();
    // Past this point lock and rooms are both non-null, since both were required, and the card
    // size was read from the file.
    if (in.Failed()) return result;
    // Stops here on a bad card size, because the limits inside the lock and the rooms would be
    // worked out from it.
    if (data.cardSize[0] < 100 || data.cardSize[1] < 100 || data.cardSize[0] > 1000 || data.cardSize[1] > 1000) {
        in.Fail("cardSize must be 100 to 1000 card units each way");
        return result;
    }
    // A failing ReadPicture has already added its messages to result.errors, so only the wall flag
    // is left to test.
    if (lock && ReadPicture(*lock, source + ": lock", data.cardSize, data.lock, result.errors) && data.lock.wall)
        result.errors.push_back(source + ": lock: the lock picture cannot be a wall");
    if (rooms->empty()) result.errors.push_back(source + ": holds no rooms");
    std::set<std::string> names;
    for (size_t i = 0; i < rooms->size(); ++i) {
        const json& e = (*rooms)[i];
        // Rooms keep their number, counted from 1, and gain the name if it is readable, as in:
        // room 2 "attic".
        std::string label = source + ": room " + std::to_string(i + 1);
        if (e.is_object() && e.contains("name") && e["name"].is_string())
            label += " " + Quote(e["name"].get<std::string>());
        RoomData room;
        bool failed = false;
        ReadRoom(e, label, data.cardSize, room, result.errors, failed);
        if (failed) continue;
        // Only rooms that passed their checks enter the set, so a broken room does not also make a
        // later one of the same name fail.
        if (!names.insert(Lower(room.name)).second) {
            result.errors.push_back(label + ": another room has this name");
            continue;
        }
        data.rooms.push_back(std::move(room));
    }
    if (result.Ok()) result.value = std::move(data);
    return result;
}

// The path doubles as the source name in messages. If reading fails, its errors are returned and
// nothing is parsed.
ContentResult<RoomsData> LoadRooms(const std::string& path) {
    ContentResult<RoomsData> result;
    std::string text;
    if (!ReadContentFile(path, text, result.errors)) return result;
    return ParseRooms(text, path);
}

}  // namespace VornBase
