#pragma once
// Key-value preferences (integers, floats, strings), kept in memory and written to "prefs.json"
// in the persistent data folder when flushed (Save) and at a clean exit. A key holds one kind.
#include <string>

namespace engine {

class PlayerPrefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the file; false (and a log line) when it cannot be written.
    static bool Save();
    // Drops what is in memory and reads the file again (a restart, for tests).
    static void Reload();
    // The whole store as JSON text, for snapshots.
    static std::string Dump();
    static std::string FilePath();
};

}  // namespace engine
