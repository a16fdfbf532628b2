#pragma once
// The game's service settings. Each key is looked up, first hit wins, in: an override set by the
// program (tests, command line), the environment variable TRINKET_<KEY> (upper case), the file
// "settings.json" in the persistent data folder, and content/settings.json. Values are strings;
// a key that is nowhere reads as empty. Secrets (passwords, tokens) never go to the log: ForLog
// and Describe hide them.
#include <string>
#include <vector>

namespace engine {

class Settings {
public:
    static constexpr const char* PROBE_ADDRESS = "probe_address";               // page the connection probe fetches
    static constexpr const char* TIME_SERVICE_HOST = "time_service_host";       // world-time service, e.g. http://host
    static constexpr const char* CLOUD_SERVICE_URL = "cloud_service_url";       // trinket-cloud; empty: no cloud
    static constexpr const char* HTTP_CONNECT_TIMEOUT = "http_connect_timeout"; // seconds, 5 unless set
    static constexpr const char* HTTP_TIMEOUT = "http_timeout";                 // seconds for a whole request, 10 unless set
    static constexpr const char* TLS_CA_FILE = "tls_ca_file";                   // CA certificates for https; empty: the system's
    static constexpr const char* ANALYTICS_ADDRESS = "analytics_address";       // events are posted here when set
    static constexpr const char* OFFLINE = "offline";                           // "true": no network services at all

    static std::string Get(const std::string& key, const std::string& fallback = "");
    // "1", "true", "yes", "on" (any case) are true; "0", "false", "no", "off" false; else fallback.
    static bool GetBool(const std::string& key, bool fallback = false);
    static bool Has(const std::string& key);
    // Where the value came from: "override", "environment", "data", "content" or "".
    static std::string Source(const std::string& key);

    static bool IsSecret(const std::string& key);
    // The value as it may be logged: secrets become "(hidden)" when set.
    static std::string ForLog(const std::string& key);
    // Every known key with its loggable value and source, one per line.
    static std::string Describe();
    static std::vector<std::string> Keys();

    static void Override(const std::string& key, const std::string& value);
    static void ClearOverrides();
    // Reads the two files again on next use.
    static void Reload();
    static std::string EnvironmentName(const std::string& key);
};

}  // namespace engine
