#pragma once
// The service's settings: command-line flags first, then the engine's settings lookup
// (TRINKET_<KEY> environment variables, then settings.json in the configuration folder).
#include <string>
#include <vector>

#include "server/Redis.h"

namespace cloud {

struct Config {
    std::string listen = "127.0.0.1";
    int port = 8080;
    std::string portFile;  // the bound port is written here (useful with --port 0)
    std::vector<RedisAddress> redis{{"127.0.0.1", "6379"}};
    RedisCredentials redisCredentials;
    std::string tlsCert, tlsKey;
    int pollTimeoutSeconds = 25;
    int headerTimeoutSeconds = 10;
    int bodyTimeoutSeconds = 10;
    int hashThreads = 4;
    int maxConnections = 10000;
    int maxPollsPerPlayer = 8;
    int loginFailuresPerUser = 10;
    int loginFailuresPerAddress = 100;
    int loginWindowSeconds = 900;
    int writesPerMinute = 120;
    bool trustForwardedFor = false;
    size_t maxBodyBytes = 64 * 1024;
    size_t maxHeaderBytes = 16 * 1024;
    int maxKeys = 16;
    int tokenLifetimeSeconds = 30 * 24 * 3600;

    bool Tls() const { return !tlsCert.empty(); }
};

// Fills config from argv and the settings; false with a message in error when something is
// wrong. The Redis password is read from --redis-password-file or the redis_password setting
// (TRINKET_REDIS_PASSWORD), never from the command line.
bool ParseConfig(int argc, char** argv, Config& config, std::string& error);
std::string Usage();
bool IsLoopback(const std::string& address);

}  // namespace cloud
