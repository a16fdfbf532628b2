#pragma once
// A key-value store of strings mirrored to the cloud. Reads and writes work on a local copy at
// once; Synchronize exchanges it with the cloud in the background and reports its end through the
// sync-complete notification (on the main thread, from Poll). Keys whose values a synchronisation
// changed are reported through saved-data-changed first. Implementations: HttpCloudStore (the
// trinket-cloud service), AbsentCloudStore (not available), MemoryCloudStore (a cloud in memory,
// for tests).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/CloudAccount.h"

namespace engine {

enum class CloudSyncResult { None, Success, Failure };

class CloudStore {
public:
    using SyncListener = std::function<void(bool success)>;
    using ChangeListener = std::function<void(const std::vector<std::string>& keys)>;
    using UserListener = std::function<void(const std::string& userId)>;
    using SignInDone = std::function<void(const AccountResult& result)>;
    virtual ~CloudStore() = default;

    // False: only reads make sense; Synchronize reports a failure.
    virtual bool IsAvailable() const = 0;
    virtual void Synchronize() = 0;
    virtual bool IsSynchronizing() const { return false; }
    virtual std::optional<std::string> GetString(const std::string& key) const;
    virtual void SetString(const std::string& key, const std::string& value);
    virtual void Poll() {}
    // Values set here that no synchronisation has taken to the cloud yet.
    virtual bool HasUnsentChanges() const { return false; }
    virtual std::string UserId() const { return {}; }
    // The cloud copy's version as last seen; -1 before the first synchronisation.
    virtual int64_t Version() const { return -1; }
    CloudSyncResult LastResult() const { return lastResult_; }

    // Accounts. A store without them answers every sign-in at once with "not possible".
    virtual bool CanSignIn() const { return false; }
    // `done` runs on the main thread; the password is used once and never kept.
    virtual void SignIn(const std::string& user, std::string password, bool createAccount, SignInDone done);
    virtual void SignOut() {}

    int AddSyncCompleteListener(SyncListener fn);
    int AddSavedDataChangedListener(ChangeListener fn);
    int AddUserChangedListener(UserListener fn);
    void RemoveListener(int token);

protected:
    void NotifySyncComplete(bool success);
    void NotifySavedDataChanged(const std::vector<std::string>& keys);
    void NotifyUserChanged(const std::string& userId);

    std::map<std::string, std::string> values_;  // the local copy

private:
    CloudSyncResult lastResult_ = CloudSyncResult::None;
    int nextToken_ = 1;
    std::map<int, SyncListener> sync_;
    std::map<int, ChangeListener> changed_;
    std::map<int, UserListener> user_;
};

}  // namespace engine
