/*
 * Builds the service's configuration in two passes. Command-line arguments are first gathered into
 * a map of names and raw text, because the settings folder has to be known before the settings can
 * be read. Each value is then looked up by name, flag before setting, checked and stored. The last
 * checks combine several fields, so they come after those fields are filled. On failure the error
 * text is set and the configuration may be partly filled, so a caller must not go on with it.
 */
#include "server/Config.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include <boost/asio/ip/address.hpp>

#include "engine/services/Settings.h"
#include "engine/storage/Paths.h"

namespace cloud {

namespace {
// The whole text must be one number in range. "80x" fails because parsing stops before the end,
// and a number too large for an int fails through ec. On failure out keeps its old value.
bool ToInt(const std::string& text, int lo, int hi, int& out) {
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Trailing line ends are stripped because editors and echo add one, and it would otherwise become
// part of the password. Spaces are kept.
bool ReadSecretFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return true;
}

// The member pointer lets one loop in ParseConfig check and store every whole-number option. A new
// row here makes the name valid both as a flag and as a setting.
struct IntFlag {
    const char* name;
    int Config::*field;
    int lo, hi;
};
// Both bounds are inclusive. Port 0 asks the system for a free port, and the login window may
// reach 86400 * 30 = 2592000 seconds, which is 30 days.
const IntFlag INT_FLAGS[] = {
    {"port", &Config::port, 0, 65535},
    {"poll_timeout", &Config::pollTimeoutSeconds, 1, 3600},
    {"header_timeout", &Config::headerTimeoutSeconds, 1, 3600},
    {"body_timeout", &Config::bodyTimeoutSeconds, 1, 3600},
    {"hash_threads", &Config::hashThreads, 1, 256},
    {"max_connections", &Config::maxConnections, 1, 1000000},
    {"max_polls_per_player", &Config::maxPollsPerPlayer, 1, 1000},
    {"login_failures_per_user", &Config::loginFailuresPerUser, 1, 1000000},
    {"login_failures_per_address", &Config::loginFailuresPerAddress, 1, 1000000},
    {"login_window", &Config::loginWindowSeconds, 1, 86400 * 30},
    {"writes_per_minute", &Config::writesPerMinute, 1, 1000000},
};
const char* STRING_FLAGS[] = {"listen", "port_file", "redis", "redis_user", "redis_password_file", "tls_cert", "tls_key",
                              "config_dir"};
const char* BOOL_FLAGS[] = {"trust_forwarded_for"};
}  // namespace

// Takes a literal address, not a host name: "localhost" does not parse and so counts as not
// loopback.
bool IsLoopback(const std::string& address) {
    boost::system::error_code ec;
    auto a = boost::asio::ip::make_address(address, ec);
    return !ec && a.is_loopback();
}

std::string Usage() {
    return "usage: trinket-cloud [--listen ADDRESS] [--port P] [--port-file FILE] [--redis HOST:PORT[,HOST:PORT...]]\n"
           "                     [--redis-user NAME] [--redis-password-file FILE] [--tls-cert FILE --tls-key FILE]\n"
           "                     [--config-dir DIR] [--poll-timeout S] [--header-timeout S] [--body-timeout S]\n"
           "                     [--hash-threads N] [--max-connections N] [--max-polls-per-player N]\n"
           "                     [--login-failures-per-user N] [--login-failures-per-address N] [--login-window S]\n"
           "                     [--writes-per-minute N] [--trust-forwarded-for]\n"
           "Every flag is also a setting: TRINKET_<NAME> in the environment or \"<name>\" in DIR/settings.json\n"
           "(redis_password only there: never on the command line).\n";
}

// Asking for help also returns false, with the usage text in error, so the caller cannot tell it
// from a mistake by the result alone.
bool ParseConfig(int argc, char** argv, Config& config, std::string& error) {
    std::map<std::string, std::string> flags;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            error = Usage();
            return false;
        }
        if (arg.rfind("--", 0) != 0) {
            error = "unexpected argument \"" + arg + "\"\n" + Usage();
            return false;
        }
        std::string name = arg.substr(2), value;
        for (char& c : name)
            if (c == '-') c = '_';
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (std::find(std::begin(BOOL_FLAGS), std::end(BOOL_FLAGS), name) != std::end(BOOL_FLAGS)) {
            // A switch never takes the next argument as its value, so whatever follows it is read
            // as an option of its own.
            value = "true";
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            error = "--" + name + " needs a value";
            return false;
        }
        // Tested ahead of the table lookup, so this name gets its own explanation instead of the
        // "unknown option" answer.
        if (name == "redis_password") {
            error = "the Redis password is never given on the command line: use --redis-password-file or TRINKET_REDIS_PASSWORD";
            return false;
        }
        bool known = std::find(std::begin(STRING_FLAGS), std::end(STRING_FLAGS), name) != std::end(STRING_FLAGS) ||
                     std::find(std::begin(BOOL_FLAGS), std::end(BOOL_FLAGS), name) != std::end(BOOL_FLAGS);
        for (const auto& f : INT_FLAGS) known = known || name == f.name;
        if (!known) {
            error = "unknown option --" + name + "\n" + Usage();
            return false;
        }
        // When an option is repeated, the last one wins.
        flags[name] = value;
    }
    const std::string configDir = flags.count("config_dir") ? flags["config_dir"] : engine::Settings::Get("config_dir", ".");
    // The order matters: the folder is set first, then the settings are reloaded, and only then do
    // the lookups below run.
    engine::Paths::SetPersistentDataPath(configDir);
    engine::Paths::SetContentPath(configDir);
    engine::Settings::Reload();
    // A flag given with an empty value still hides the setting of the same name. Most fields then
    // keep their default, since empty counts as not given.
    auto get = [&](const std::string& key) -> std::string {
        if (auto it = flags.find(key); it != flags.end()) return it->second;
        return engine::Settings::Get(key);
    };

    for (const auto& f : INT_FLAGS) {
        const std::string v = get(f.name);
        if (v.empty()) continue;
        if (!ToInt(v, f.lo, f.hi, config.*(f.field))) {
            error = std::string("--") + f.name + " must be a whole number from " + std::to_string(f.lo) + " to " + std::to_string(f.hi);
            return false;
        }
    }
    if (auto v = get("listen"); !v.empty()) config.listen = v;
    config.portFile = get("port_file");
    if (auto v = get("redis"); !v.empty()) {
        // The default server is dropped only once a list was given. "a:1,b:2" then yields two
        // entries, while an empty piece as in "a:1,,b:2" is refused by Parse.
        config.redis.clear();
        std::stringstream ss(v);
        std::string one;
        while (std::getline(ss, one, ',')) {
            RedisAddress a;
            if (!RedisAddress::Parse(one, a)) {
                error = "--redis wants HOST:PORT[,HOST:PORT...], not \"" + one + "\"";
                return false;
            }
            config.redis.push_back(a);
        }
        if (config.redis.empty()) {
            error = "--redis names no server";
            return false;
        }
    }
    config.redisCredentials.user = get("redis_user");
    // A password file takes precedence over the redis_password setting, and an unreadable file is
    // an error rather than a reason to fall back.
    if (auto file = get("redis_password_file"); !file.empty()) {
        if (!ReadSecretFile(file, config.redisCredentials.password)) {
            error = "cannot read the Redis password file " + file;
            return false;
        }
    } else {
        config.redisCredentials.password = engine::Settings::Get("redis_password");
    }
    config.tlsCert = get("tls_cert");
    config.tlsKey = get("tls_key");
    // True when exactly one of the two is set. Tls() looks at the certificate alone, so the pair
    // has to be complete here.
    if (config.tlsCert.empty() != config.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    // The comparison is exact, so anything else, "TRUE" included, leaves the option off.
    const std::string fwd = get("trust_forwarded_for");
    config.trustForwardedFor = fwd == "1" || fwd == "true" || fwd == "yes" || fwd == "on";
    boost::system::error_code ec;
    boost::asio::ip::make_address(config.listen, ec);
    if (ec) {
        error = "--listen wants an IP address, not \"" + config.listen + "\"";
        return false;
    }
    if (!config.Tls() && !IsLoopback(config.listen)) {
        error = "plain HTTP is only served on a loopback address: give --tls-cert and --tls-key to listen on " + config.listen;
        return false;
    }
    return true;
}

}  // namespace cloud
