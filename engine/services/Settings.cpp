/*
 * Answers settings lookups from four layers: overrides, the environment and two JSON files, which
 * are read when first needed and then cached under one mutex. Get, GetBool, Has and Source all go
 * through Lookup, which returns the value together with the name of its layer. Keys merges the
 * tables, and Describe prints the result with secrets hidden. Values are kept as strings whatever
 * their JSON type.
 */
#include "engine/services/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/storage/JsonText.h"
#include "engine/storage/Paths.h"

namespace engine {

namespace {
using Table = std::map<std::string, std::string>;

// An empty optional means the file has not been read yet. A missing or broken file leaves an empty
// table instead, so it is not opened again on each lookup.
struct State {
    std::mutex mutex;
    Table overrides;
    std::optional<Table> data, content;
    std::string dataDir;  // the data folder the cached file came from
};
State& S() {
    static State s;
    return s;
}

// A settings file: a JSON object of scalars. A broken file is reported without quoting it (it
// may hold a password) and ignored.
Table ReadFile(const std::string& path, const char* which) {
    Table out;
    std::ifstream in(path, std::ios::binary);
    if (!in) return out;
    std::stringstream ss;
    ss << in.rdbuf();
    auto read = ReadJsonText(ss.str());
    if (!read) {
        Log::Warning(std::string("[Settings] ") + which + " settings file " + path + " is not valid JSON (near byte " +
                     std::to_string(read.errorByte) + "); it is ignored");
        return out;
    }
    const nlohmann::json& j = read.value;
    // A number beyond any reader's range stands for nothing: the setting is left unset.
    std::vector<std::string> unreadable;
    for (const auto& number : read.outOfRange) {
        Log::Warning(std::string("[Settings] ") + which + " settings file " + path + ": " + Describe(number) +
                     "; the setting is ignored");
        unreadable.push_back(number.field);
    }
    if (!j.is_object()) {
        Log::Warning(std::string("[Settings] ") + which + " settings file " + path + " is not a JSON object; it is ignored");
        return out;
    }
    for (auto& [k, v] : j.items()) {
        // Leaving the key out of the table lets a lookup fall through to the next layer or the
        // fallback.
        if (std::find(unreadable.begin(), unreadable.end(), k) != unreadable.end()) continue;
        // Flags and numbers become text: true gives "true", 5 gives "5", 0.5 gives "0.5". A null
        // is skipped without a warning and counts as unset.
        if (v.is_string()) out[k] = v.get<std::string>();
        else if (v.is_boolean()) out[k] = v.get<bool>() ? "true" : "false";
        else if (v.is_number_integer()) out[k] = std::to_string(v.get<long long>());
        else if (v.is_number()) out[k] = v.dump();
        else if (!v.is_null())
            Log::Warning(std::string("[Settings] ") + which + " setting \"" + k + "\" is not a text, number or flag; it is ignored");
    }
    return out;
}

// The caller must hold the mutex. The player file is read again when the persistent data folder
// has changed since it was cached; the content file is kept until Reload.
void EnsureLoaded(State& s) {
    const std::string dataDir = Paths::PersistentDataPath();
    if (!s.content) s.content = ReadFile(Paths::ContentPath() + "/settings.json", "content");
    if (!s.data || s.dataDir != dataDir) {
        s.data = ReadFile(dataDir + "/settings.json", "player");
        s.dataDir = dataDir;
    }
}

std::optional<std::pair<std::string, std::string>> Lookup(const std::string& key) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (auto it = s.overrides.find(key); it != s.overrides.end()) return std::pair{it->second, std::string("override")};
    // A variable that is set but empty still wins over the files.
    if (const char* env = std::getenv(Settings::EnvironmentName(key).c_str())) return std::pair{std::string(env), std::string("environment")};
    EnsureLoaded(s);
    if (auto it = s.data->find(key); it != s.data->end()) return std::pair{it->second, std::string("data")};
    if (auto it = s.content->find(key); it != s.content->end()) return std::pair{it->second, std::string("content")};
    return std::nullopt;
}

std::string Lower(std::string v) {
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return v;
}
}  // namespace

// "http_timeout" becomes "TRINKET_HTTP_TIMEOUT". Anything not alphanumeric turns into an
// underscore, so "a.b" and "a_b" share one variable.
std::string Settings::EnvironmentName(const std::string& key) {
    std::string n = "TRINKET_";
    for (unsigned char c : key) n += std::isalnum(c) ? char(std::toupper(c)) : '_';
    return n;
}

// The fallback is for a key found in no layer; a key set to an empty string returns that empty
// string.
std::string Settings::Get(const std::string& key, const std::string& fallback) {
    auto v = Lookup(key);
    return v ? v->first : fallback;
}

// Unset, empty and unrecognised text all end at the fallback, so "2" reads as whatever the caller
// passed.
bool Settings::GetBool(const std::string& key, bool fallback) {
    const std::string v = Lower(Get(key));
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    return fallback;
}

bool Settings::Has(const std::string& key) { return Lookup(key).has_value(); }

std::string Settings::Source(const std::string& key) {
    auto v = Lookup(key);
    return v ? v->second : std::string();
}

bool Settings::IsSecret(const std::string& key) {
    const std::string k = Lower(key);
    for (const char* word : {"password", "secret", "token", "credential"})
        if (k.find(word) != std::string::npos) return true;
    return false;
}

std::string Settings::ForLog(const std::string& key) {
    const std::string v = Get(key);
    if (v.empty()) return "(not set)";
    return IsSecret(key) ? "(hidden)" : v;
}

std::vector<std::string> Settings::Keys() {
    std::vector<std::string> keys{PROBE_ADDRESS, TIME_SERVICE_HOST, CLOUD_SERVICE_URL, HTTP_CONNECT_TIMEOUT,
                                  HTTP_TIMEOUT,  TLS_CA_FILE,       ANALYTICS_ADDRESS, OFFLINE};
    State& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    // EnsureLoaded has filled both optionals, so they can be dereferenced. A key outside the
    // built-in list that is set just in the environment does not appear, since variables are not
    // scanned.
    for (const Table* t : {&s.overrides, &*s.data, &*s.content})
        for (auto& [k, v] : *t)
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    return keys;
}

std::string Settings::Describe() {
    std::string out;
    // Keys has released the mutex before the loop body runs. That matters because Source and
    // ForLog lock it again and std::mutex is not recursive.
    for (const auto& k : Keys()) {
        const std::string src = Source(k);
        out += k + " = " + ForLog(k) + (src.empty() ? "" : " [" + src + "]") + "\n";
    }
    return out;
}

void Settings::Override(const std::string& key, const std::string& value) {
    std::lock_guard lock(S().mutex);
    S().overrides[key] = value;
}

void Settings::ClearOverrides() {
    std::lock_guard lock(S().mutex);
    S().overrides.clear();
}

void Settings::Reload() {
    std::lock_guard lock(S().mutex);
    S().data.reset();
    S().content.reset();
}

}  // namespace engine
