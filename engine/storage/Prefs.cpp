#include "engine/storage/Prefs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <variant>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/JsonText.h"
#include "engine/storage/Paths.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;
using nlohmann::json;

struct Store {
    bool loaded = false;
    std::map<std::string, Value> values;
    // Well-formed entries this build cannot hold (a float beyond the float range, an integer
    // beyond 32 bits): absent to the game, written back as they were until set or deleted.
    std::map<std::string, json> keptAsWritten;
};
Store& S() {
    static Store s;
    return s;
}

// Builds what a JSON text holds up to where it breaks off, so that the entries of a cut or damaged
// file before the damage can still be read. A nested value joins its parent only once complete.
class PartialBuilder {
public:
    std::string openEntry;  // the top-level entry being read when the text broke off

    // The whole value, or the part of the outermost one read before the damage.
    json Salvaged() {
        if (done_) return std::move(root_);
        return stack_.empty() ? json() : std::move(stack_.front().value);
    }

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(json::number_integer_t v) { return Put(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(v); }
    bool number_float(json::number_float_t v, const std::string&) { return Put(v); }
    bool string(std::string& v) { return Put(v); }
    bool binary(json::binary_t& v) { return Put(json::binary(v)); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool key(std::string& k) {
        key_ = k;
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Frame {
        json value;
        std::string key;  // its name in the object holding it
    };
    static void Add(json& parent, const std::string& key, json v) {
        if (parent.is_object()) parent[key] = std::move(v);
        else parent.push_back(std::move(v));
    }
    bool Put(json v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            done_ = true;
        } else {
            Add(stack_.back().value, key_, std::move(v));
        }
        return true;
    }
    bool Open(json v) {
        if (stack_.size() == 1) openEntry = key_;
        stack_.push_back({std::move(v), key_});
        return true;
    }
    bool Close() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        if (stack_.empty()) {
            root_ = std::move(f.value);
            done_ = true;
            return true;
        }
        Add(stack_.back().value, f.key, std::move(f.value));
        if (stack_.size() == 1) openEntry.clear();
        return true;
    }
    std::vector<Frame> stack_;
    std::string key_;
    json root_;
    bool done_ = false;
};

// What an entry {"t": kind, "v": value} holds; false with the reason when it holds nothing usable.
// `keep` is set for a well-formed value out of this build's range.
bool ReadEntry(const json& e, Value& out, bool& keep, std::string& why) {
    keep = false;
    if (!e.is_object() || !e.contains("t") || !e.contains("v") || !e["t"].is_string()) {
        why = "not a preference entry";
        return false;
    }
    const std::string t = e["t"].get<std::string>();
    const json& v = e["v"];
    if (t == "i" && v.is_number_integer()) {
        const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                                                 : (v.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                                    v.get<int64_t>() <= std::numeric_limits<int>::max());
        if (fits) out = v.get<int>();
        keep = !fits;
        return fits;
    }
    if (t == "f" && v.is_number()) {
        const double d = v.get<double>();
        const bool fits = std::fabs(d) <= double(std::numeric_limits<float>::max());
        if (fits) out = float(d);
        keep = !fits;
        return fits;
    }
    if (t == "s" && v.is_string()) {
        out = v.get<std::string>();
        return true;
    }
    why = "a value of the wrong kind";
    return false;
}

// "prefs.json.damaged-<unix time>", a copy: the file itself stays until the next save replaces it.
std::string KeepDamagedCopy(const std::string& path) {
    std::string base = path + ".damaged-" + std::to_string(WallClock::Now());
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    fs::copy_file(path, target, ec);
    return ec ? std::string() : target;
}

// The entries of one preferences file; false when nothing in it could be read.
bool ReadFile(const std::string& path, Store& s, std::vector<std::string>& dropped, bool& damaged) {
    FileReadResult file = AtomicFile::Read(path);
    if (!file) {
        if (!file.missing) {
            Log::Error("Cannot read the preferences file " + path + ": " + file.error);
            damaged = true;
        }
        return false;
    }
    const std::string text(file.bytes->begin(), file.bytes->end());
    std::vector<JsonNumberOutOfRange> outOfRange;
    const std::string guarded = GuardJsonNumbers(text, outOfRange);
    PartialBuilder builder;
    const bool complete = json::sax_parse(guarded, &builder, json::input_format_t::json, false);
    const json root = builder.Salvaged();
    if (!complete) {
        damaged = true;
        dropped.push_back(builder.openEntry.empty() ? "whatever followed the damage"
                                                    : "\"" + builder.openEntry + "\" (cut off by the damage)");
    }
    if (!root.is_object()) {
        damaged = true;
        return false;
    }
    std::vector<std::string> unreadable;
    for (const auto& number : outOfRange) {
        damaged = true;
        const std::string key = number.field.substr(0, number.field.find('.'));
        unreadable.push_back(key);
        dropped.push_back("\"" + key + "\" (" + Describe(number) + ")");
    }
    for (auto& [k, v] : root.items()) {
        if (std::find(unreadable.begin(), unreadable.end(), k) != unreadable.end()) continue;
        Value value;
        bool keep = false;
        std::string why;
        if (ReadEntry(v, value, keep, why)) {
            s.values[k] = std::move(value);
        } else if (keep) {
            s.keptAsWritten[k] = v;
            Log::Warning("The preference \"" + k + "\" in " + path + " is out of range for this game; it is " +
                         "left unset and kept in the file as written");
        } else {
            damaged = true;
            dropped.push_back("\"" + k + "\" (" + why + ")");
        }
    }
    return !s.values.empty() || !s.keptAsWritten.empty();
}

void Load() {
    auto& s = S();
    if (s.loaded) return;
    s.loaded = true;
    s.values.clear();
    s.keptAsWritten.clear();
    const std::string path = PlayerPrefs::FilePath();
    std::vector<std::string> dropped;
    bool damaged = false;
    const bool readSome = ReadFile(path, s, dropped, damaged);
    if (!damaged) return;

    std::string message = "The preferences file " + path + " is damaged";
    std::error_code ec;
    if (fs::exists(path, ec)) {
        const std::string copy = KeepDamagedCopy(path);
        message += copy.empty() ? "; no copy of it could be kept" : "; a copy is kept as " + copy;
    }
    if (!readSome) {
        // Nothing usable: the copy from before the last save, as the save falls back on its own.
        const std::string backup = AtomicFile::BackupPath(path).string();
        std::vector<std::string> backupDropped;
        bool backupDamaged = false;
        Store fromBackup;
        if (ReadFile(backup, fromBackup, backupDropped, backupDamaged)) {
            s.values = std::move(fromBackup.values);
            s.keptAsWritten = std::move(fromBackup.keptAsWritten);
            Log::Error(message + "; the preferences of the save before are read from " + backup);
            return;
        }
        Log::Error(message + "; starting with empty preferences");
        return;
    }
    std::string list;
    for (const auto& d : dropped) list += (list.empty() ? "" : ", ") + d;
    Log::Error(message + "; the readable entries are kept, dropped: " + list);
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
void PlayerPrefs::SetInt(const std::string& key, int v) {
    Load();
    S().keptAsWritten.erase(key);
    S().values[key] = v;
}
void PlayerPrefs::SetFloat(const std::string& key, float v) {
    Load();
    S().keptAsWritten.erase(key);
    S().values[key] = v;
}
void PlayerPrefs::SetString(const std::string& key, const std::string& v) {
    Load();
    S().keptAsWritten.erase(key);
    S().values[key] = v;
}
bool PlayerPrefs::HasKey(const std::string& key) { Load(); return S().values.count(key) > 0; }
void PlayerPrefs::DeleteKey(const std::string& key) {
    Load();
    S().values.erase(key);
    S().keptAsWritten.erase(key);
}
void PlayerPrefs::DeleteAll() {
    Load();
    S().values.clear();
    S().keptAsWritten.clear();
}

std::string PlayerPrefs::Dump() {
    Load();
    json j = json::object();
    for (auto& entry : S().values) std::visit([&](auto& x) { j[entry.first] = x; }, entry.second);
    return j.dump();
}

bool PlayerPrefs::Save() {
    Load();
    json j = json::object();
    for (auto& [k, v] : S().keptAsWritten) j[k] = v;
    for (auto& [k, v] : S().values) {
        if (auto* i = std::get_if<int>(&v)) j[k] = {{"t", "i"}, {"v", *i}};
        else if (auto* f = std::get_if<float>(&v)) j[k] = {{"t", "f"}, {"v", *f}};
        else j[k] = {{"t", "s"}, {"v", std::get<std::string>(v)}};
    }
    const std::string path = FilePath();
    const std::string text = j.dump(1);
    // A file that already holds these preferences is left as it is, and no preferences need no
    // file: a session that changed nothing does not wait on the disk's flushes at its exit.
    const FileReadResult now = AtomicFile::Read(path);
    if (now && std::string_view(reinterpret_cast<const char*>(now.bytes->data()), now.bytes->size()) == text) return true;
    if (now.missing && j.empty()) return true;
    // Replaced whole and the folder flushed, as the save is; the file from before stays as the
    // backup a damaged file falls back on.
    FileWriteResult written = AtomicFile::Write(path, text);
    if (!written) {
        Log::Error("Cannot write the preferences file " + path + ": " + written.error);
        return false;
    }
    if (!written.warning.empty()) Log::Warning("Wrote the preferences file " + path + ", but " + written.warning);
    return true;
}

void PlayerPrefs::Reload() {
    S().loaded = false;
    Load();
}

// A clean exit writes the preferences: the engine's shutdown runs this once its components
// have had their OnApplicationQuit.
[[maybe_unused]] const bool SAVED_AT_SHUTDOWN = (Engine::AddShutdownHook([] { PlayerPrefs::Save(); }), true);

}  // namespace engine
