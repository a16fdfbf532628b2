/*
 * Scans raw JSON text by hand, ahead of the parser, and rewrites number tokens that strtod turns
 * into infinity. A cheap first pass decides whether the text needs any work; if so, a second pass
 * copies it to a new string while a stack of open objects and arrays tracks the position, so a
 * replaced number can be reported with its path. Nothing here checks syntax: malformed text is
 * copied through for the parser to reject.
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
    bool expectKey = false;
    std::string key;
    size_t index = 0;
};

// Joins the levels from outermost to innermost: in {"levels":[0,{"a":1e400}]} the stack holds key
// "levels", index 1 and key "a", which gives "levels[1].a".
std::string FieldOf(const std::vector<Level>& stack) {
    std::string path;
    for (const Level& l : stack) {
        if (l.object) path += (path.empty() ? "" : ".") + l.key;
        else path += "[" + std::to_string(l.index) + "]";
    }
    return path;
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Without an exponent a number needs more digits than a double's largest has (309) to be out of
// range.
bool MayBeOutOfRange(std::string_view number) {
    return number.size() >= 309 || number.find_first_of("eE") != std::string_view::npos;
}

// A quick look for a number that could be out of range, outside strings: nearly every text has
// none and is passed on as it is.
bool HasLargeNumberCandidate(std::string_view text) {
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '"') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. Without a closing quote j stops at n and the loop ends.
            size_t j = i + 1;
            while (j < n && text[j] != '"') j += (text[j] == '\\' && j + 1 < n) ? 2 : 1;
            i = j + 1;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t j = i;
            while (j < n && IsNumberChar(text[j])) ++j;
            if (MayBeOutOfRange(text.substr(i, j - i))) return true;
            i = j;
        } else {
            ++i;
        }
    }
    return false;
}

}  // namespace

std::string Describe(const JsonNumberOutOfRange& number) {
    return "the number " + number.text + (number.field.empty() ? "" : " in \"" + number.field + "\"") +
           " is too large to read";
}

std::string GuardJsonNumbers(std::string_view text, std::vector<JsonNumberOutOfRange>& replaced) {
    if (!HasLargeNumberCandidate(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::vector<Level> stack;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            size_t j = i + 1;
            while (j < n && text[j] != '"') j += (text[j] == '\\' && j + 1 < n) ? 2 : 1;
            const size_t end = j < n ? j + 1 : n;
            // Only a string in key position names the field; a string value must not overwrite the
            // key. The key keeps its escapes as written.
            if (!stack.empty() && stack.back().object && stack.back().expectKey)
                stack.back().key = std::string(text.substr(i + 1, (j < n ? j : n) - i - 1));
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t j = i;
            while (j < n && IsNumberChar(text[j])) ++j;
            const std::string_view token = text.substr(i, j - i);
            if (!MayBeOutOfRange(token)) {
                out.append(token);
                i = j;
                continue;
            }
            const std::string tokenText(token);
            char* end = nullptr;
            const double v = std::strtod(tokenText.c_str(), &end);
            // The whole token must be one number: "1e400-2" stops strtod early and stays as
            // written. So does "1e5", which is finite.
            if (end == tokenText.c_str() + tokenText.size() && std::isinf(v)) {
                replaced.push_back({FieldOf(stack), tokenText});
                const double big = std::numeric_limits<double>::max();
                char buf[40];
                // 17 significant digits are enough for the parser to read back exactly the same
                // double.
                std::snprintf(buf, sizeof buf, "%.17g", v < 0 ? -big : big);
                out += buf;
            } else {
                out += tokenText;
            }
            i = j;
            continue;
        }
        switch (c) {
            case '{': stack.push_back({true, true, {}, 0}); break;
            case '[': stack.push_back({false, false, {}, 0}); break;
            case '}':
            case ']':
                // A stray closing bracket finds the stack empty and must not pop it.
                if (!stack.empty()) stack.pop_back();
                break;
            case ',':
                if (!stack.empty()) {
                    // After a comma an object awaits its next key, while an array moves on to its
                    // next element.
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
