/*
 * Picks each folder anew on every call, so a changed override or environment variable takes effect
 * at the next lookup. Data and content share one pattern: override, then environment, then a
 * built-in fallback. Resource loading goes through ResolvePath, which starts from whatever content
 * folder is current. The overrides are process-wide and have no lock.
 */
#include "engine/storage/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {
// An engaged optional wins even if it holds an empty string; only ResetOverrides disengages it.
std::optional<std::string>& DataOverride() {
    static std::optional<std::string> s;
    return s;
}
std::optional<std::string>& ContentOverride() {
    static std::optional<std::string> s;
    return s;
}
// Unset and empty variables look the same to callers, so both fall through to the next choice.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
std::string ExeDir() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.parent_path().string();
}
}  // namespace

std::string Paths::PersistentDataPath() {
    std::string dir;
    if (DataOverride()) dir = *DataOverride();
    else if (!Env("TRINKET_DATA_DIR").empty()) dir = Env("TRINKET_DATA_DIR");
    else if (!Env("XDG_DATA_HOME").empty()) dir = Env("XDG_DATA_HOME") + "/trinket-trio";
    else if (!Env("HOME").empty()) dir = Env("HOME") + "/.local/share/trinket-trio";
    else dir = "./trinket-trio-data";
    std::error_code ec;
    // An existing folder is no error. A failure is only logged and the path is still returned.
    fs::create_directories(dir, ec);
    if (ec) Log::Error("Cannot create the data folder " + dir + ": " + ec.message());
    return dir;
}

void Paths::SetPersistentDataPath(const std::string& dir) { DataOverride() = dir; }

std::string Paths::ContentPath() {
    if (ContentOverride()) return *ContentOverride();
    if (!Env("TRINKET_CONTENT_DIR").empty()) return Env("TRINKET_CONTENT_DIR");
    std::error_code ec;
    for (const std::string& c : {ExeDir() + "/content", ExeDir() + "/../content", ExeDir() + "/../share/trinket-trio/content"}) {
        // items.json marks a real content folder; /opt/bin/../content comes back as /opt/content.
        if (fs::is_regular_file(c + "/items.json", ec)) return fs::weakly_canonical(c, ec).string();
    }
#ifdef TRINKET_SOURCE_CONTENT_DIR
    return TRINKET_SOURCE_CONTENT_DIR;
#else
    return "content";
#endif
}

void Paths::SetContentPath(const std::string& dir) { ContentOverride() = dir; }

std::string Paths::CachePath() {
    // Unlike Env, a variable set to empty ends the search here and yields "".
    if (const char* v = std::getenv("TRINKET_CACHE_DIR")) return v;
    if (!Env("XDG_CACHE_HOME").empty()) return Env("XDG_CACHE_HOME") + "/trinket-trio";
    if (!Env("HOME").empty()) return Env("HOME") + "/.cache/trinket-trio";
    return {};
}
void Paths::ResetOverrides() {
    DataOverride().reset();
    ContentOverride().reset();
}

std::optional<std::string> Resources::ResolvePath(const std::string& path) {
    fs::path rel(path);
    if (path.empty() || rel.is_absolute()) return std::nullopt;
    // Compares whole components: "a/../b" is refused, "a..b" is not.
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    fs::path base(Paths::ContentPath());
    std::error_code ec;
    // The exact name wins, then .csv before .json before .txt.
    for (const char* ext : {"", ".csv", ".json", ".txt"}) {
        fs::path p = base / (path + ext);
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    auto resolved = ResolvePath(path);
    if (!resolved) return std::nullopt;
    std::ifstream in(*resolved, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    // An empty file yields an empty string, not nullopt.
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace engine
