/*
 * Reads typed fields out of one JSON object and turns problems into messages that start with the
 * object's context. The typed readers go through Find, which notes the key as asked for, and a
 * missing or ill-typed value leaves the output as it was. RejectUnknownFields compares the object
 * with those noted keys, so it has to come after the last read. Messages go to a list the caller
 * owns, while the failed flag belongs to the one reader.
 */
#include "game/content/JsonFieldReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace VornBase {

using nlohmann::json;

namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Levenshtein distance kept in a single row: after pass i, row[j] is the cost of turning the first
// i characters of a into the first j of b. Swapped neighbours cost two edits, so "cots" against
// "cost" gives 2.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, because the next column needs the old value as its
            // diagonal.
            std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string JsonKindName(const json& v) {
    // Integers also satisfy is_number, so this test has to come first.
    if (v.is_number_integer()) return "a whole number";
    if (v.is_number()) return "a number with a fraction";
    if (v.is_object() || v.is_array()) return std::string("an ") + v.type_name();
    return std::string("a ") + v.type_name();
}

std::string SuggestName(const std::string& wrong, const std::vector<std::string>& known) {
    const std::string* best = nullptr;
    // Starting at 3 admits two edits at most, and the strict comparison below keeps the earlier
    // name on a tie.
    std::size_t bestDistance = 3;
    for (const auto& k : known) {
        std::size_t d = EditDistance(Lower(wrong), Lower(k));
        if (d < bestDistance) {
            bestDistance = d;
            best = &k;
        }
    }
    // A distance as long as the word means nothing of it matched: "at" is two edits from "id", so
    // no hint is given.
    if (!best || bestDistance >= std::max<std::size_t>(wrong.size(), 1)) return "";
    return " (did you mean " + Quote(*best) + "?)";
}

void JsonFieldReader::Fail(const std::string& message) {
    errors.push_back(context + ": " + message);
    failed = true;
}

const json* JsonFieldReader::Find(const std::string& key, bool required) {
    // Noted even when the key is absent, since RejectUnknownFields draws its list of missing names
    // from here.
    seen.push_back(key);
    auto it = object.find(key);
    if (it == object.end()) {
        if (required) Fail("missing field " + Quote(key));
        return nullptr;
    }
    return &*it;
}

void JsonFieldReader::Int(const std::string& key, int& out) {
    const json* v = Find(key, true);
    if (!v) return;
    if (!v->is_number_integer()) {
        Fail(key + " must be a whole number, not " + JsonKindName(*v));
        return;
    }
    // Unsigned values are compared as unsigned: read as long long, 18446744073709551615 would turn
    // into -1 and pass the range test.
    if (v->is_number_unsigned() ? v->get<unsigned long long>() > unsigned(std::numeric_limits<int>::max())
                                : (v->get<long long>() > std::numeric_limits<int>::max() ||
                                   v->get<long long>() < std::numeric_limits<int>::min())) {
        Fail(key + " " + v->dump() + " is out of range");
        return;
    }
    out = v->get<int>();
}

void JsonFieldReader::Float(const std::string& key, float& out) {
    const json* v = Find(key, true);
    if (!v) return;
    if (!v->is_number()) {
        Fail(key + " must be a number, not " + JsonKindName(*v));
        return;
    }
    const double d = v->get<double>();
    // The negated comparison makes NaN fail too. A value such as 1e39 fits a double but not a
    // float.
    if (!(std::fabs(d) <= double(std::numeric_limits<float>::max()))) {
        Fail(key + " " + v->dump() + " is out of range");
        return;
    }
    out = float(d);
}

void JsonFieldReader::String(const std::string& key, std::string& out, bool required) {
    const json* v = Find(key, required);
    if (!v) return;
    if (!v->is_string()) {
        Fail(key + " must be a string, not " + JsonKindName(*v));
        return;
    }
    out = v->get<std::string>();
}

void JsonFieldReader::Bool(const std::string& key, bool& out, bool required) {
    const json* v = Find(key, required);
    if (!v) return;
    if (!v->is_boolean()) {
        Fail(key + " must be true or false, not " + JsonKindName(*v));
        return;
    }
    out = v->get<bool>();
}

const json* JsonFieldReader::Array(const std::string& key, bool required) {
    const json* v = Find(key, required);
    if (!v) return nullptr;
    if (!v->is_array()) {
        Fail(key + " must be an array, not " + JsonKindName(*v));
        return nullptr;
    }
    return v;
}

void JsonFieldReader::RejectUnknownFields(bool suggest) {
    // A misspelt name usually stands for a field that is missing, so those are offered first.
    std::vector<std::string> missing;
    if (suggest)
        for (const auto& key : seen)
            if (!object.contains(key)) missing.push_back(key);
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(seen.begin(), seen.end(), it.key()) != seen.end()) continue;
        std::string hint;
        if (suggest) {
            // With "colour" absent, an unknown "color" is one edit away and gets it as the hint.
            // Fields that are present are tried only when no missing one is close.
            hint = SuggestName(it.key(), missing);
            if (hint.empty()) hint = SuggestName(it.key(), seen);
        }
        Fail("unknown field " + Quote(it.key()) + hint);
    }
}

}  // namespace VornBase
