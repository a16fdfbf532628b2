#pragma once
// Reading the fields of one JSON object of a content file, with messages a designer can act on.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace VornBase {

// A JSON value's kind as messages name it: "a whole number", "an array", "a string"...
std::string JsonKindName(const nlohmann::json& v);
// " (did you mean "x"?)" for a near miss among `known`, else nothing; typos are the usual cause.
std::string SuggestName(const std::string& wrong, const std::vector<std::string>& known);

// Collects messages under a context such as "level 7 (index 6)". Fields never read count as
// unknown (usually a misspelt name).
class JsonFieldReader {
public:
    JsonFieldReader(const nlohmann::json& object, std::string context, std::vector<std::string>& errors)
        : object(object), context(std::move(context)), errors(errors) {}

    void Fail(const std::string& message);
    bool Failed() const { return failed; }
    // For problems reported by a nested reader.
    void MarkFailed() { failed = true; }

    const nlohmann::json* Find(const std::string& key, bool required);
    void Int(const std::string& key, int& out);
    void Float(const std::string& key, float& out);
    void String(const std::string& key, std::string& out, bool required = true);
    void Bool(const std::string& key, bool& out, bool required);
    const nlohmann::json* Array(const std::string& key, bool required = true);
    // `suggest`: each unknown name is offered the nearest field that was asked for.
    void RejectUnknownFields(bool suggest = true);

private:
    const nlohmann::json& object;
    std::string context;
    std::vector<std::string>& errors;
    std::vector<std::string> seen;
    bool failed = false;
};

}  // namespace VornBase
