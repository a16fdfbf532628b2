/*
 * Keeps the local string copy, the listener lists and the last synchronisation result that
 * concrete stores build on. A derived store such as HttpCloudStore changes values_ and then calls
 * a Notify method, which passes the event to the listeners of that kind. Tokens for the three
 * lists come from one counter, so RemoveListener can try each list without hitting another
 * listener.
 */
#include "engine/services/CloudStore.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
// Listeners may add or remove listeners while being called.
template <class Map, class... Args>
void CallAll(const Map& listeners, const char* what, const Args&... args) {
    // The copy keeps the loop valid when a listener edits the map. The count check skips a
    // listener that an earlier one removed; one added now is first called at the next
    // notification.
    auto copy = listeners;
    for (auto& [token, fn] : copy) {
        if (!listeners.count(token) || !fn) continue;
        try {
            fn(args...);
        } catch (const std::exception& e) {
            Log::Error(std::string("[CloudStore] ") + what + " listener failed: " + e.what());
        }
    }
}
}  // namespace

std::optional<std::string> CloudStore::GetString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void CloudStore::SetString(const std::string& key, const std::string& value) { values_[key] = value; }

int CloudStore::AddSyncCompleteListener(SyncListener fn) {
    sync_[nextToken_] = std::move(fn);
    return nextToken_++;
}
int CloudStore::AddSavedDataChangedListener(ChangeListener fn) {
    changed_[nextToken_] = std::move(fn);
    return nextToken_++;
}
int CloudStore::AddUserChangedListener(UserListener fn) {
    user_[nextToken_] = std::move(fn);
    return nextToken_++;
}
void CloudStore::RemoveListener(int token) {
    sync_.erase(token);
    changed_.erase(token);
    user_.erase(token);
}

void CloudStore::SignIn(const std::string&, std::string, bool, SignInDone done) {
    AccountResult r;
    r.outcome = AccountOutcome::Unreachable;
    r.message = "no cloud service is set up";
    if (done) done(r);
}

void CloudStore::NotifySyncComplete(bool success) {
    // Set before the listeners run, so LastResult() already shows this round to them.
    lastResult_ = success ? CloudSyncResult::Success : CloudSyncResult::Failure;
    CallAll(sync_, "sync-complete", success);
}
void CloudStore::NotifySavedDataChanged(const std::vector<std::string>& keys) { CallAll(changed_, "saved-data-changed", keys); }
void CloudStore::NotifyUserChanged(const std::string& userId) { CallAll(user_, "user-changed", userId); }

}  // namespace engine
