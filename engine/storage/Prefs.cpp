#include "engine/storage/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/storage/Paths.h"

namespace engine {
namespace {
using Value = std::variant<int, float, std::string>;
struct Store {
    bool loaded = false;
    std::map<std::string, Value> values;
};
Store& S() {
    static Store s;
    return s;
}

void Load() {
    auto& s = S();
    if (s.loaded) return;
    s.loaded = true;
    s.values.clear();
    std::ifstream in(PlayerPrefs::FilePath());
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("The preferences file " + PlayerPrefs::FilePath() + " is damaged; starting with empty preferences");
        return;
    }
    for (auto& [k, v] : j.items()) {
        if (!v.is_object() || !v.contains("t") || !v.contains("v")) continue;
        std::string t = v["t"].is_string() ? v["t"].get<std::string>() : "";
        const auto& val = v["v"];
        if (t == "i" && val.is_number_integer()) s.values[k] = val.get<int>();
        else if (t == "f" && val.is_number()) s.values[k] = val.get<float>();
        else if (t == "s" && val.is_string()) s.values[k] = val.get<std::string>();
    }
}
}  // namespace

std::string PlayerPrefs::FilePath() { return Paths::PersistentDataPath() + "/prefs.json"; }

int PlayerPrefs::GetInt(const std::string& key, int d) {
    Load();
    auto it = S().values.find(key);
    if (it == S().values.end()) return d;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return d;
}
float PlayerPrefs::GetFloat(const std::string& key, float d) {
    Load();
    auto it = S().values.find(key);
    if (it == S().values.end()) return d;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return d;
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& d) {
    Load();
    auto it = S().values.find(key);
    if (it == S().values.end()) return d;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return d;
}
void PlayerPrefs::SetInt(const std::string& key, int v) { Load(); S().values[key] = v; }
void PlayerPrefs::SetFloat(const std::string& key, float v) { Load(); S().values[key] = v; }
void PlayerPrefs::SetString(const std::string& key, const std::string& v) { Load(); S().values[key] = v; }
bool PlayerPrefs::HasKey(const std::string& key) { Load(); return S().values.count(key) > 0; }
void PlayerPrefs::DeleteKey(const std::string& key) { Load(); S().values.erase(key); }
void PlayerPrefs::DeleteAll() { Load(); S().values.clear(); }

std::string PlayerPrefs::Dump() {
    Load();
    nlohmann::json j = nlohmann::json::object();
    for (auto& entry : S().values) std::visit([&](auto& x) { j[entry.first] = x; }, entry.second);
    return j.dump();
}

bool PlayerPrefs::Save() {
    Load();
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : S().values) {
        if (auto* i = std::get_if<int>(&v)) j[k] = {{"t", "i"}, {"v", *i}};
        else if (auto* f = std::get_if<float>(&v)) j[k] = {{"t", "f"}, {"v", *f}};
        else j[k] = {{"t", "s"}, {"v", std::get<std::string>(v)}};
    }
    std::string text = j.dump(1);
    std::string path = FilePath(), tmp = path + ".tmp";
    // Written beside and renamed over, so a crash never leaves half a file.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0;
    if (ok) {
        const char* p = text.data();
        size_t left = text.size();
        while (ok && left > 0) {
            ssize_t w = ::write(fd, p, left);
            if (w <= 0) ok = false;
            else { p += w; left -= size_t(w); }
        }
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
    }
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
        Log::Error("Cannot write the preferences file " + path);
    }
    return ok;
}

void PlayerPrefs::Reload() {
    S().loaded = false;
    Load();
}

// A clean exit writes the preferences: the engine's shutdown runs this once its components
// have had their OnApplicationQuit.
[[maybe_unused]] const bool SAVED_AT_SHUTDOWN = (Engine::AddShutdownHook([] { PlayerPrefs::Save(); }), true);

}  // namespace engine
