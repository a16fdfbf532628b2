/*
 * Walks the text once, left to right, and copies it through, rewriting only numbers whose value
 * overflows a double. A stack of Levels follows the open objects and arrays so that a replaced
 * number can be named by its place. Malformed text is not refused here; it passes through for the
 * parser to report.
 */
#include "engine/storage/JsonText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

// Where the scan stands: in an object (the last key seen) or in an array (the index).
struct Level {
    bool object = false;
    // Tells a key from a string value: true after '{' and ',', false after ':'. Without it the "b"
    // in {"a":"b"} would replace the key "a".
    bool expectKey = false;
    std::string key;
    size_t index = 0;
};

// Levels with key "levels", index 3 and key "secondsLevel" give "levels[3].secondsLevel"; the dot
// is left out at the start.
std::string FieldOf(const std::vector<Level>& stack) {
    std::string path;
    for (const Level& l : stack) {
        if (l.object) path += (path.empty() ? "" : ".") + l.key;
        else path += "[" + std::to_string(l.index) + "]";
    }
    return path;
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

}  // namespace

std::string Describe(const JsonNumberOutOfRange& number) {
    return "the number " + number.text + (number.field.empty() ? "" : " in \"" + number.field + "\"") +
           " is too large to read";
}

std::string GuardJsonNumbers(std::string_view text, std::vector<JsonNumberOutOfRange>& replaced) {
    std::string out;
    out.reserve(text.size());
    std::vector<Level> stack;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            // Strings are copied whole, so digits and brackets inside them are not taken for JSON.
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            size_t j = i + 1;
            while (j < n && text[j] != '"') j += (text[j] == '\\' && j + 1 < n) ? 2 : 1;
            const size_t end = j < n ? j + 1 : n;
            if (!stack.empty() && stack.back().object && stack.back().expectKey)
                stack.back().key = std::string(text.substr(i + 1, (j < n ? j : n) - i - 1));
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t j = i;
            while (j < n && IsNumberChar(text[j])) ++j;
            const std::string token(text.substr(i, j - i));
            char* end = nullptr;
            const double v = std::strtod(token.c_str(), &end);
            // Only a token that strtod used up entirely and turned into infinity is replaced.
            // 1e-400 underflows instead and "1-2" stops at the minus, so both stay as written.
            if (end == token.c_str() + token.size() && std::isinf(v)) {
                replaced.push_back({FieldOf(stack), token});
                const double big = std::numeric_limits<double>::max();
                char buf[40];
                // 17 significant digits read back as exactly the same double, so the replacement
                // cannot round up to infinity again.
                std::snprintf(buf, sizeof buf, "%.17g", v < 0 ? -big : big);
                out += buf;
            } else {
                out += token;
            }
            i = j;
            continue;
        }
        switch (c) {
            case '{': stack.push_back({true, true, {}, 0}); break;
            case '[': stack.push_back({false, false, {}, 0}); break;
            case '}':
            case ']':
                if (!stack.empty()) stack.pop_back();
                break;
            case ',':
                if (!stack.empty()) {
                    if (stack.back().object) stack.back().expectKey = true;
                    else ++stack.back().index;
                }
                break;
            case ':':
                if (!stack.empty() && stack.back().object) stack.back().expectKey = false;
                break;
            default: break;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace engine
