#pragma once
// The cloud store on the trinket-cloud service. The player's values are one versioned copy on the
// service. A synchronisation reads it (GET /v1/save) and writes the keys set here since the last
// one (PUT /v1/save with the version read), so two devices never overwrite each other unseen: a
// key the cloud changed since this store last saw it is not written, and a 409 answer hands back
// the service's copy; either way the cloud's value wins here and saved-data-changed reports it,
// so the game can merge and write again. While signed in and synchronised once, a long poll
// (GET /v1/changes) waits for another device's write and starts a synchronisation; this store's
// own writes never wake it. All network work runs on two worker threads; results are applied on
// the main thread in Poll. The first synchronisation only fills the local copy.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "engine/services/CloudStore.h"
#include "engine/services/HttpClient.h"

namespace engine {

class HttpCloudStore : public CloudStore {
public:
    struct Options {
        std::string url;           // the service, e.g. https://cloud.example or http://127.0.0.1:8080
        float pollSeconds = 25.0f;  // how long the service may hold a long poll
        float retrySeconds = 2.0f;  // the wait before the long poll tries again after a failure
    };
    // The session is read from the data folder; one issued by another address is not used.
    explicit HttpCloudStore(Options options);
    ~HttpCloudStore() override;
    HttpCloudStore(const HttpCloudStore&) = delete;
    HttpCloudStore& operator=(const HttpCloudStore&) = delete;

    bool IsAvailable() const override { return !session_.token.empty(); }
    void Synchronize() override;
    bool IsSynchronizing() const override { return busy_; }
    void SetString(const std::string& key, const std::string& value) override;
    void Poll() override;
    std::string UserId() const override { return session_.user; }
    int64_t Version() const override { return version_; }
    bool CanSignIn() const override { return true; }
    void SignIn(const std::string& user, std::string password, bool createAccount, SignInDone done) override;
    void SignOut() override;

    bool HasUnsentChanges() const override { return !dirty_.empty(); }
    bool IsPolling() const;
    const std::string& url() const { return options_.url; }

private:
    using Values = std::map<std::string, std::string>;
    struct SyncJob {
        Values push, base;
        bool haveBase = false;
        std::string token;
    };
    struct SignInJob {
        std::string user, password;
        bool create = false;
    };
    struct SignOutJob {
        std::string token;
    };
    using Job = std::variant<SyncJob, SignInJob, SignOutJob>;
    struct SyncOutcome {
        bool ok = false, unauthorized = false;
        std::string error;
        int64_t version = -1;
        Values remote, asked;
    };
    struct SignInOutcome {
        AccountResult result;
        std::string user;
    };
    using Result = std::variant<SyncOutcome, SignInOutcome, std::monostate>;

    void StartSync();
    void Worker();
    void Poller();
    SyncOutcome RunSync(const SyncJob& job);
    SignInOutcome RunSignIn(SignInJob& job);
    void ApplySync(SyncOutcome& r);
    void ApplySignIn(SignInOutcome& r);
    void DropSession(const std::string& why);
    HttpRequest Request(const std::string& method, const std::string& path, const std::string& token) const;

    Options options_;
    // Main thread only.
    CloudSession session_;
    Values dirty_, base_;
    bool haveBase_ = false, busy_ = false, again_ = false, synced_ = false, failPending_ = false;
    int64_t version_ = -1;
    std::deque<SignInDone> signInDone_;

    // Shared with the workers.
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    std::deque<Result> results_;
    std::atomic<bool> stop_{false};
    // The long poll: runs while `pollToken_` is set; `knownVersion_` is the newest version this
    // store has seen or written; an answer at or below it is this store's own write.
    std::string pollToken_;
    int pollGeneration_ = 0;
    int64_t knownVersion_ = -1;
    bool putInFlight_ = false, remoteChanged_ = false, pollRefused_ = false, pollFailing_ = false;
    std::thread worker_, poller_;
};

}  // namespace engine
