#pragma once
// JSON text from files and peers, read safely. The JSON library stops with an error of its own on
// a number too large for a double ("1e400", "-1e309"), which a reader expecting only syntax errors
// does not catch. Every reader goes through here: such a number is read as the largest double of
// its sign, so that the reader's own range check for the field rejects it with its usual message,
// and each one is listed with the field it stood in.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

struct JsonNumberOutOfRange {
    std::string field;  // where it stood, as "levels[3].secondsLevel"; empty at the top level
    std::string text;   // the number as written
};

// "the number 1e400 in \"levels[3].secondsLevel\" is too large to read"
std::string Describe(const JsonNumberOutOfRange& number);

// The text with every number beyond a double's range replaced by the largest double of its sign;
// `replaced` gets one entry per replacement.
std::string GuardJsonNumbers(std::string_view text, std::vector<JsonNumberOutOfRange>& replaced);

template <class Json>
struct JsonTextRead {
    Json value;                                    // discarded when the text is not JSON
    std::string error;                             // why not, without the library's prefix
    size_t errorByte = 0;                          // where, for messages that must not quote the text
    std::vector<JsonNumberOutOfRange> outOfRange;  // numbers read as the largest double

    explicit operator bool() const { return !value.is_discarded(); }
};

// Parses with the guard; never throws.
template <class Json = nlohmann::json>
JsonTextRead<Json> ReadJsonText(std::string_view text) {
    JsonTextRead<Json> r;
    const std::string guarded = GuardJsonNumbers(text, r.outOfRange);
    try {
        r.value = Json::parse(guarded);
    } catch (const nlohmann::json::parse_error& e) {
        r.value = Json(nlohmann::json::value_t::discarded);
        r.error = e.what();
        r.errorByte = e.byte;
    } catch (const nlohmann::json::exception& e) {
        r.value = Json(nlohmann::json::value_t::discarded);
        r.error = e.what();
    }
    // "[json.exception.parse_error.101] parse error at line 1, column 5: ..." reads better without
    // the bracketed name.
    if (auto close = r.error.find("] "); r.error.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
        r.error = r.error.substr(close + 2);
    return r;
}

}  // namespace engine
