/*
 * Prints the player record as compact JSON text and reads such text back. Read first tries
 * PlainReader, which walks the characters directly and copes with the simple shape that Write
 * produces. When that gives no answer, the text is parsed into a document and its keys are matched
 * one by one, and only this second route produces error messages. Each route fills a fresh record
 * of its own, so values from an abandoned first attempt never leak into the second. A new field
 * has to be added in Write, in PlainReader::Field and in the key chain of Read.
 */
#include "game/shared/DataToSaveJson.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/storage/JsonText.h"

namespace VornBase {

using Json = nlohmann::ordered_json;

namespace {

// A type of its own lets Read catch just the faults found in field values and turn them into the
// result's error text.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A bad value as it appears in the text, cut short so a huge one cannot flood the log.
std::string Shown(const Json& value) {
    std::string text = value.dump();
    // A value of 50 characters comes out as its first 40 plus three dots.
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return text;
}

int64_t ReadInteger(const Json& value, std::string_view key, int64_t lo, int64_t hi) {
    int64_t n = 0;
    // In this library is_number_integer is also true for unsigned values, so the second test is
    // what keeps those for the branch below.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        n = value.get<int64_t>();
    } else if (value.is_number_unsigned()) {
        auto u = value.get<uint64_t>();
        // Compared while still unsigned: 18446744073709551615 would become -1 after the cast and
        // then pass as being in range.
        if (u > static_cast<uint64_t>(hi))
            throw FieldError(std::string(key) + " is out of range: " + Shown(value));
        n = static_cast<int64_t>(u);
    } else {
        throw FieldError(std::string(key) + " is not an integer: " + Shown(value));
    }
    // For unsigned values the upper limit is already settled; this catches signed ones such as
    // -2147483649 for a 32-bit field.
    if (n < lo || n > hi) throw FieldError(std::string(key) + " is out of range: " + Shown(value));
    return n;
}

int32_t ReadInt32(const Json& value, std::string_view key) {
    return static_cast<int32_t>(ReadInteger(value, key, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()));
}

// The record as Write puts it, read without building a document: a flat object of integers,
// booleans, the room array and plain scalars under other keys. Anything else (escapes, floats,
// values out of range, nesting, bad syntax) gives no answer, and the full reader takes the text,
// with its exact messages.
class PlainReader {
public:
    // Keeps pointers into the caller's text, as do the keys it cuts out, so the text must outlive
    // the reader.
    explicit PlainReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // Every way out other than a completed object gives nullopt and drops the partly filled
    // record. A comma must be followed by another key, so {"goldCoins":5,} is refused. A repeated
    // key overwrites the earlier value.
    std::optional<DataToSave> Read() {
        DataToSave r;
        if (!Take('{')) return std::nullopt;
        // An empty object is complete as it stands and gives a record with all defaults.
        if (Peek() == '}') return ++p_, End(r);
        for (;;) {
            std::string_view key;
            if (!String(key) || !Take(':')) return std::nullopt;
            if (!Field(r, key)) return std::nullopt;
            if (Take(',')) continue;
            if (Take('}')) return End(r);
            return std::nullopt;
        }
    }

private:
    // Only whitespace may follow the closing brace; anything more sends the text to the full
    // reader.
    std::optional<DataToSave> End(DataToSave& r) {
        Space();
        if (p_ != end_) return std::nullopt;
        return std::move(r);
    }
    void Space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    // Skips whitespace and gives '\0' at the end of the text, so the callers' comparisons with
    // real characters fail there without a bounds check of their own.
    char Peek() {
        Space();
        return p_ == end_ ? '\0' : *p_;
    }
    // On a mismatch only whitespace has been passed, so the caller can try another character at
    // the same place.
    bool Take(char c) {
        if (Peek() != c) return false;
        ++p_;
        return true;
    }
    // Gives a view of the characters between the quotes, without copying. A backslash ends the
    // attempt, because the decoded text would differ from the bytes in place.
    bool String(std::string_view& out) {
        if (!Take('"')) return false;
        const char* start = p_;
        while (p_ != end_ && *p_ != '"') {
            // The cast keeps the bytes of non-ASCII UTF-8 characters from looking negative, and so
            // below 0x20, where char is signed.
            if (*p_ == '\\' || static_cast<unsigned char>(*p_) < 0x20) return false;
            ++p_;
        }
        if (p_ == end_) return false;
        out = std::string_view(start, size_t(p_ - start));
        ++p_;
        return true;
    }
    // Moves p_ past the number only on success, so Field can try another kind of value from the
    // same spot.
    bool Integer(int64_t& out) {
        Space();
        const char* start = p_;
        const char* digits = p_ != end_ && *p_ == '-' ? p_ + 1 : p_;
        if (digits == end_ || *digits < '0' || *digits > '9') return false;
        // JSON allows no leading zeros: 0 and -0 pass, 007 does not.
        if (*digits == '0' && digits + 1 != end_ && digits[1] >= '0' && digits[1] <= '9') return false;
        auto [next, ec] = std::from_chars(start, end_, out);
        // from_chars stops at the first character that is no digit, so 1.5 would read as 1 and
        // 12e3 as 12; a look at the next character turns both away. A number beyond 64 bits is
        // caught by ec.
        if (ec != std::errc() || (next != end_ && (*next == '.' || *next == 'e' || *next == 'E'))) return false;
        p_ = next;
        return true;
    }
    bool Int32(int32_t& out) {
        int64_t v = 0;
        if (!Integer(v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    // Does not look at what follows the word. For truex it matches true, and Read then gives up
    // because it finds neither a comma nor a closing brace.
    bool Word(std::string_view w) {
        Space();
        if (size_t(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }
    bool Boolean(bool& out) {
        // The comma operator stores the value and then returns true, meaning that a word was
        // recognised; the line for false returns true for the same reason.
        if (Word("true")) return out = true, true;
        if (Word("false")) return out = false, true;
        return false;
    }
    // Reads the value that belongs to the key. False means this reader cannot handle the text, not
    // that the text is wrong.
    bool Field(DataToSave& r, std::string_view key) {
        if (key == "actualLevel") return Int32(r.actualLevel);
        if (key == "goldCoins") return Int32(r.goldCoins);
        if (key == "totalStars") return Int32(r.totalStars);
        if (key == "totalHammers") return Int32(r.totalHammers);
        if (key == "lastDailyReward") return Integer(r.lastDailyReward);
        if (key == "roomNumber") return Int32(r.roomNumber);
        if (key == "boosterIman") return Int32(r.boosterIman);
        if (key == "boosterBorrador") return Int32(r.boosterBorrador);
        if (key == "boosterRemoli") return Int32(r.boosterRemoli);
        if (key == "boosterGel") return Int32(r.boosterGel);
        if (key == "starterPackBuyed") return Boolean(r.starterPackBuyed);
        if (key == "roomObjectsUnlocked") {
            if (Word("null")) return r.roomObjectsUnlocked.reset(), true;
            if (!Take('[')) return false;
            auto rooms = std::make_shared<std::vector<int32_t>>();
            if (!Take(']')) {
                // Each comma must bring another integer, so [1,] fails. The outer test lets []
                // through as an array that is present but empty.
                do {
                    int32_t v = 0;
                    if (!Int32(v)) return false;
                    rooms->push_back(v);
                } while (Take(','));
                if (!Take(']')) return false;
            }
            r.roomObjectsUnlocked = std::move(rooms);
            return true;
        }
        // Someone else's field: skipped if it is a plain scalar.
        int64_t n = 0;
        bool b = false;
        std::string_view s;
        // The alternatives can be tried in turn because a failed one moves past whitespace at
        // most. String comes last, as it may stop partway. An object or array matches none of them
        // and so goes to the full reader.
        return Integer(n) || Boolean(b) || Word("null") || (Peek() == '"' && String(s));
    }

    const char* p_;
    const char* end_;
};

void Append(std::string& out, int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits
    // and ec needs no check.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

}  // namespace

std::string DataToSaveJson::Write(const DataToSave& r) {
    // Field by field in the record's order, as a JSON library would print it: no spaces.
    std::string out;
    // Twelve characters per room is the worst case: -2147483648 has 11, plus a comma.
    out.reserve(256 + (r.roomObjectsUnlocked ? 12 * r.roomObjectsUnlocked->size() : 0));
    // The opening brace is written when the text is still empty, so one call of this must come
    // before anything else is appended; later calls start with a comma.
    auto field = [&](const char* key, int64_t v) {
        out += out.empty() ? "{\"" : ",\"";
        out += key;
        out += "\":";
        Append(out, v);
    };
    field("actualLevel", r.actualLevel);
    field("goldCoins", r.goldCoins);
    field("totalStars", r.totalStars);
    field("totalHammers", r.totalHammers);
    field("lastDailyReward", r.lastDailyReward);
    field("roomNumber", r.roomNumber);
    out += ",\"roomObjectsUnlocked\":[";
    // An absent array leaves the brackets empty, so reading the text back gives an empty array,
    // which does not compare equal to the absent one.
    if (r.roomObjectsUnlocked)
        for (size_t i = 0; i < r.roomObjectsUnlocked->size(); ++i) {
            if (i) out += ',';
            Append(out, (*r.roomObjectsUnlocked)[i]);
        }
    out += ']';
    field("boosterIman", r.boosterIman);
    field("boosterBorrador", r.boosterBorrador);
    field("boosterRemoli", r.boosterRemoli);
    field("boosterGel", r.boosterGel);
    out += ",\"starterPackBuyed\":";
    out += r.starterPackBuyed ? "true" : "false";
    out += '}';
    return out;
}

DataToSaveReadResult DataToSaveJson::Read(std::string_view text) {
    DataToSaveReadResult result;
    // No answer here is not yet an error; the text simply goes on to the full parser.
    if (auto plain = PlainReader(text).Read()) {
        result.record = std::move(*plain);
        return result;
    }
    auto read = engine::ReadJsonText<Json>(text);
    // Looked at before the general failure test, so that a number out of range is named in the
    // message and not lumped in with invalid JSON.
    if (!read.outOfRange.empty()) {
        result.error = "player record text: " + engine::Describe(read.outOfRange.front());
        return result;
    }
    if (!read) {
        result.error = "player record text is not valid JSON";
        return result;
    }
    Json j = std::move(read.value);
    // Valid JSON can still be the wrong kind: [1] ends here, with a message that calls it an
    // array.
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
                    // One bad element throws and so refuses the whole record, not just that entry.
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
        // Reached only if no value threw, so a result never carries both a record and a field
        // error.
        result.record = std::move(r);
    } catch (const FieldError& e) {
        result.error = std::string("player record text: ") + e.what();
    }
    return result;
}

}  // namespace VornBase
