#pragma once
// The cloud store on a Redis server: the player's values live in one hash. A synchronisation
// runs on a worker thread (connect, AUTH when a password is set, write the values changed here,
// read the whole hash) and its result is applied on the main thread in Poll. A value changed
// here after the synchronisation started stays the local one. The first synchronisation only
// fills the local copy (no saved-data-changed notification).
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/services/CloudStore.h"

namespace engine {

class RedisCloudStore : public CloudStore {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 6379;
        std::string password;  // never logged
        std::string hash = "trinket-trio:player";
        float connectTimeoutSeconds = 2.0f;
        float commandTimeoutSeconds = 3.0f;
    };
    // "host", "host:port", "redis://host:port" or "[v6 address]:port"; nullopt (with the reason)
    // for anything else, including addresses with credentials in them.
    static std::optional<Options> ParseAddress(const std::string& address, std::string* why = nullptr);

    explicit RedisCloudStore(Options options);
    ~RedisCloudStore() override;
    RedisCloudStore(const RedisCloudStore&) = delete;
    RedisCloudStore& operator=(const RedisCloudStore&) = delete;

    bool IsAvailable() const override { return true; }
    void Synchronize() override;
    bool IsSynchronizing() const override { return busy_; }
    void SetString(const std::string& key, const std::string& value) override;
    void Poll() override;
    std::string UserId() const override { return options_.hash; }

private:
    struct Result {
        bool ok = false;
        std::string error;
        std::map<std::string, std::string> pushed;
        std::map<std::string, std::string> remote;
    };
    static Result Run(const Options& o, const std::map<std::string, std::string>& push);
    void Worker();
    void StartSync();

    Options options_;
    // Main thread only.
    std::map<std::string, std::string> dirty_;
    bool busy_ = false, again_ = false, synced_ = false;
    // Shared with the worker.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<std::map<std::string, std::string>> job_;
    std::optional<Result> result_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace engine
