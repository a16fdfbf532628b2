/*
 * Keeps the local values in step with a cloud copy by means of two threads. Main-thread calls
 * queue jobs; Worker runs them one by one and queues results, which Poll applies to values_,
 * dirty_, base_ and session_, so those stay on the main thread. Poller waits for news from the
 * service and merely raises flags that Poll turns into a synchronisation or a dropped session.
 * mutex_ guards the queues and the polling state and is not held during a request; cv_ wakes both
 * threads.
 */
#include "engine/services/HttpCloudStore.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/services/CurlRequest.h"
#include "engine/services/WebAddress.h"

namespace engine {

using nlohmann::json;

namespace {
// {"version":N,"values":{key:text}} as the service sends it, or false.
bool ReadCopy(const std::string& body, int64_t& version, std::map<std::string, std::string>& values) {
    // Parsing without exceptions yields a discarded value for bad JSON, which fails the object
    // test. A missing or null "values" counts as an empty copy, and entries that are not strings
    // are skipped. On false the outputs may be partly written and must not be used.
    const json j = json::parse(body, nullptr, false);
    if (!j.is_object()) return false;
    auto v = j.find("version");
    if (v == j.end() || !v->is_number_integer()) return false;
    version = v->get<int64_t>();
    values.clear();
    if (auto vals = j.find("values"); vals != j.end() && !vals->is_null()) {
        if (!vals->is_object()) return false;
        for (auto& [k, text] : vals->items())
            if (text.is_string()) values[k] = text.get<std::string>();
    }
    return true;
}

std::string Why(const HttpResponse& r) {
    // Without a status there was no answer to quote, so the transport error is used. Otherwise the
    // service's own text is added, cut to 200 bytes, as in "the service answered 503 (busy)".
    if (r.status == 0) return r.error;
    const json j = json::parse(r.body, nullptr, false);
    std::string said;
    if (j.is_object())
        if (auto e = j.find("error"); e != j.end() && e->is_string()) said = e->get<std::string>().substr(0, 200);
    return "the service answered " + std::to_string(r.status) + (said.empty() ? "" : " (" + said + ")");
}
}  // namespace

HttpCloudStore::HttpCloudStore(Options options) : options_(std::move(options)) {
    // Both addresses go through WebAddress::Base, so the comparison with the stored session's
    // address below is between like forms.
    options_.url = WebAddress::Base(options_.url);
    std::string why;
    if (auto s = CloudAccount::LoadSession(&why)) {
        if (WebAddress::Base(s->url) == options_.url) session_ = *s;
        else Log::Info("[CloudStore] the stored sign-in belongs to another cloud service; sign in again");
    } else if (!why.empty()) {
        Log::Warning("[CloudStore] " + why);
    }
    // The threads start last because they read options_ without a lock; it must not change from
    // here on.
    worker_ = std::thread([this] { Worker(); });
    poller_ = std::thread([this] { Poller(); });
}

HttpCloudStore::~HttpCloudStore() {
    {
        // Setting the flag under the mutex means a thread that has just tested its wait condition
        // cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    // Requests in flight see `stop_` within a tenth of a second.
    if (worker_.joinable()) worker_.join();
    if (poller_.joinable()) poller_.join();
}

bool HttpCloudStore::IsPolling() const {
    std::lock_guard lock(mutex_);
    return !pollToken_.empty();
}

HttpRequest HttpCloudStore::Request(const std::string& method, const std::string& path, const std::string& token) const {
    HttpRequest r;
    r.method = method;
    r.url = options_.url + path;
    r.headers = {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
    return r;
}

void HttpCloudStore::SetString(const std::string& key, const std::string& value) {
    CloudStore::SetString(key, value);
    // The value is kept as well as the key, so that ApplySync can tell whether the key was set
    // again while a round was running.
    dirty_[key] = value;
}

void HttpCloudStore::Synchronize() {
    if (!IsAvailable()) {
        failPending_ = true;  // reported on the next Poll, as a real attempt would be
        return;
    }
    if (busy_) {
        again_ = true;  // one more round once this one is back, with what changed meanwhile
        return;
    }
    StartSync();
}

void HttpCloudStore::StartSync() {
    busy_ = true;
    again_ = false;
    {
        std::lock_guard lock(mutex_);
        // The job carries copies, so the worker never reads the maps that the main thread goes on
        // changing.
        jobs_.push_back(SyncJob{dirty_, base_, haveBase_, session_.token});
    }
    cv_.notify_all();
}

void HttpCloudStore::SignIn(const std::string& user, std::string password, bool createAccount, SignInDone done) {
    // Callbacks pair with results by order alone: one worker takes jobs first in, first out, and
    // each sign-in job yields one result, failed or not.
    signInDone_.push_back(std::move(done));
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(SignInJob{user, std::move(password), createAccount});
    }
    cv_.notify_all();
}

void HttpCloudStore::SignOut() {
    if (session_.token.empty()) {
        // Without a token there is nobody to sign out at the service, but a session file may still
        // be there, such as one the constructor passed over for its address.
        CloudAccount::ForgetSession();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The token has to be copied into the job before DropSession clears it. The player is
        // signed out here at once, whatever the service answers; the worker just logs a failure.
        jobs_.push_back(SignOutJob{session_.token});
    }
    cv_.notify_all();
    DropSession("");
}

void HttpCloudStore::DropSession(const std::string& why) {
    if (!why.empty()) Log::Warning("[CloudStore] " + why);
    CloudAccount::ForgetSession();
    session_ = {};
    haveBase_ = synced_ = false;
    base_.clear();
    version_ = -1;
    {
        std::lock_guard lock(mutex_);
        pollToken_.clear();
        // A poll still running with the old token sees another generation when it returns and
        // throws its answer away.
        ++pollGeneration_;
        knownVersion_ = -1;
        remoteChanged_ = pollRefused_ = false;
    }
    cv_.notify_all();
    // Comes last and outside the lock, so a listener finds the session fully reset and may call
    // back into the store.
    NotifyUserChanged("");
}

void HttpCloudStore::Worker() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            // Stopping wins over queued jobs, which are then left undone.
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The lock is released by now, so the main thread can queue more work while this request
        // blocks.
        Result result;
        if (auto* sync = std::get_if<SyncJob>(&job)) {
            result = RunSync(*sync);
        } else if (auto* in = std::get_if<SignInJob>(&job)) {
            result = RunSignIn(*in);
        } else if (auto* out = std::get_if<SignOutJob>(&job)) {
            const AccountResult r = CloudAccount::SignOut(options_.url, out->token, &stop_);
            if (!r.ok()) Log::Warning("[CloudStore] the service could not be told of the sign-out: " + r.message);
            continue;  // nothing to apply
        }
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(result));
    }
}

HttpCloudStore::SignInOutcome HttpCloudStore::RunSignIn(SignInJob& job) {
    SignInOutcome out;
    out.user = job.user;
    out.result = CloudAccount::SignIn(options_.url, job.user, job.password, job.create, &stop_);
    // The password is overwritten as soon as the request that needed it has returned.
    job.password.assign(job.password.size(), '\0');
    if (out.result.ok()) {
        // Failing to write the file does not fail the sign-in: the token still serves for this
        // run.
        if (std::string err = CloudAccount::SaveSession({options_.url, job.user, out.result.token}); !err.empty())
            Log::Warning("[CloudStore] signed in, but the sign-in is not kept for the next start: " + err);
    }
    return out;
}

// Reads the cloud copy, merges the local changes into it and writes it back if something is left
// to send. It works on the job's snapshot and touches shared state just to tell the poller about
// versions.
HttpCloudStore::SyncOutcome HttpCloudStore::RunSync(const SyncJob& job) {
    SyncOutcome out;
    out.asked = job.push;
    HttpResponse got = CurlRequest::Perform(Request("GET", "/v1/save", job.token), &stop_);
    if (!got.ok) {
        out.unauthorized = got.status == 401;
        out.error = "cannot read the cloud copy: " + Why(got);
        return out;
    }
    int64_t version = -1;
    Values remote;
    if (!ReadCopy(got.body, version, remote)) {
        out.error = "the service's answer is not a cloud copy";
        return out;
    }
    // What goes up: keys set here whose cloud value did not move since this store last saw it.
    Values push;
    // Say base has a=1 and a=2 was set here. If the cloud still has a=1, a=2 goes up; if it has
    // a=3, another device moved it and 3 stays; if it already has a=2, there is nothing to send. A
    // key the cloud lacks goes up regardless. Without a base, as in a first round, any differing
    // cloud value wins.
    for (const auto& [k, v] : job.push) {
        auto r = remote.find(k);
        if (r != remote.end()) {
            if (r->second == v) continue;
            auto b = job.base.find(k);
            if (!job.haveBase || b == job.base.end() || b->second != r->second) continue;  // the cloud's wins
        }
        push[k] = v;
    }
    if (!push.empty()) {
        // The write carries the whole copy, so keys that other devices set are sent back along
        // with ours. The version read above goes with it, so the service can tell that the copy
        // has moved on since.
        Values all = remote;
        for (auto& [k, v] : push) all[k] = v;
        HttpRequest put = Request("PUT", "/v1/save", job.token);
        put.headers.emplace_back("Content-Type", "application/json");
        put.body = json{{"version", version}, {"values", all}}.dump();
        {
            std::lock_guard lock(mutex_);
            // Raised before the write starts, because the long poll may report the new version
            // sooner than the write's own answer gets back here.
            putInFlight_ = true;
        }
        HttpResponse wrote = CurlRequest::Perform(std::move(put), &stop_);
        int64_t newVersion = -1;
        Values theirs;
        bool fail = false;
        if (wrote.ok) {
            const json j = json::parse(wrote.body, nullptr, false);
            auto v = j.is_object() ? j.find("version") : j.end();
            if (v != j.end() && v->is_number_integer()) {
                newVersion = v->get<int64_t>();
                remote = std::move(all);
                version = newVersion;
            } else {
                // The keys stay in dirty_ after this. If the service did take the write, the next
                // round finds equal values in the cloud and sends nothing.
                fail = true;
                out.error = "the service's answer to a write holds no version";
            }
        } else if (wrote.status == 409 && ReadCopy(wrote.body, newVersion, theirs)) {
            // Another device wrote first: its copy is the cloud's now.
            remote = std::move(theirs);
            version = newVersion;
        } else {
            fail = true;
            out.unauthorized = wrote.status == 401;
            out.error = "cannot write the cloud copy: " + Why(wrote);
        }
        {
            std::lock_guard lock(mutex_);
            // Cleared on failure as well, otherwise the poller would go on waiting for this write.
            // The known version is raised in the same locked step, so the poller sees both
            // together.
            putInFlight_ = false;
            if (!fail && version > knownVersion_) knownVersion_ = version;
        }
        cv_.notify_all();
        if (fail) return out;
    } else {
        {
            std::lock_guard lock(mutex_);
            // Recorded even when nothing was sent, so the poller does not take the version just
            // read for news.
            if (version > knownVersion_) knownVersion_ = version;
        }
        cv_.notify_all();
    }
    out.ok = true;
    out.version = version;
    out.remote = std::move(remote);
    return out;
}

void HttpCloudStore::Poller() {
    using clock = std::chrono::steady_clock;
    for (;;) {
        std::string token;
        int generation = 0;
        int64_t since = -1;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return stop_ || !pollToken_.empty(); });
            if (stop_) return;
            // Token, generation and version are taken together under one lock, so the request and
            // the later generation check belong to the same session.
            token = pollToken_;
            generation = pollGeneration_;
            since = knownVersion_;
        }
        bool failing = false;
        {
            std::lock_guard lock(mutex_);
            failing = pollFailing_;
        }
        // After a failure, first a quick look whether the service is back: a long poll would
        // only answer once something changes.
        HttpRequest r = failing ? Request("GET", "/healthz", token)
                                : Request("GET", "/v1/changes?since=" + std::to_string(since), token);
        // The client must outlast the time the poll may be held open: with pollSeconds at 50 it
        // gives up after 60 s. Left at 0, the usual request time-out would apply instead.
        if (!failing) r.timeoutSeconds = options_.pollSeconds + 10.0f;
        const auto started = clock::now();
        HttpResponse got = CurlRequest::Perform(std::move(r), &stop_);
        std::unique_lock lock(mutex_);
        if (stop_) return;
        if (generation != pollGeneration_) continue;  // signed out or in meanwhile
        if (!got.ok) {
            if (got.status == 401) {
                pollRefused_ = true;
                // With no token the loop goes back to its first wait until a later synchronisation
                // succeeds. Poll sees the flag and drops the session on the main thread.
                pollToken_.clear();
                continue;
            }
            pollFailing_ = true;
            // The pause releases the lock and ends early on shutdown; signing in or out does not
            // shorten it.
            cv_.wait_for(lock, std::chrono::duration<float>(options_.retrySeconds), [&] { return stop_.load(); });
            continue;
        }
        // An answer that this store's own write caused waits for that write's version.
        cv_.wait(lock, [&] { return stop_ || !putInFlight_; });
        if (stop_) return;
        int64_t version = since + 1;  // an answer without a version: look anyway
        const json j = json::parse(got.body, nullptr, false);
        if (j.is_object())
            if (auto v = j.find("version"); v != j.end() && v->is_number_integer()) version = v->get<int64_t>();
        // If our own write brought version 7 and the poll answers 7, nothing is raised; an 8 from
        // another device is. Coming back from a failure raises it whatever the version, as changes
        // may have been missed meanwhile.
        if (version > knownVersion_ || pollFailing_) {
            remoteChanged_ = true;
            // The next poll asks from the version that synchronisation brings.
            cv_.wait_for(lock, std::chrono::seconds(5),
                         [&] { return stop_ || knownVersion_ >= version || generation != pollGeneration_; });
        }
        pollFailing_ = false;
        // A service that answers at once with nothing new must not make this a busy loop.
        if (!remoteChanged_ && clock::now() - started < std::chrono::seconds(1))
            cv_.wait_for(lock, std::chrono::seconds(1), [&] { return stop_.load(); });
    }
}

void HttpCloudStore::Poll() {
    if (failPending_) {
        failPending_ = false;
        NotifySyncComplete(false);
    }
    std::deque<Result> results;
    bool changed = false, refused = false;
    {
        std::lock_guard lock(mutex_);
        // Results are swapped out and applied without the lock, because the Apply methods take
        // mutex_ themselves and run listeners.
        results.swap(results_);
        changed = remoteChanged_;
        refused = pollRefused_;
        remoteChanged_ = pollRefused_ = false;
    }
    for (auto& r : results) {
        if (auto* sync = std::get_if<SyncOutcome>(&r)) ApplySync(*sync);
        else if (auto* in = std::get_if<SignInOutcome>(&r)) ApplySignIn(*in);
    }
    if (refused && IsAvailable()) DropSession("the cloud service no longer accepts this sign-in; sign in again");
    if (changed && IsAvailable()) Synchronize();
    // However many Synchronize calls came in during a round, they add up to one more. If the line
    // above has just started it, busy_ is set and again_ is already cleared.
    if (again_ && !busy_ && IsAvailable()) StartSync();
}

void HttpCloudStore::ApplySync(SyncOutcome& r) {
    // Cleared first, on failure too, so that a listener calling Synchronize can start a new round
    // straight away.
    busy_ = false;
    if (!r.ok) {
        Log::Warning("[CloudStore] synchronisation failed: " + r.error);
        if (r.unauthorized) DropSession("the cloud service no longer accepts this sign-in; sign in again");
        // dirty_ is left alone here, so a failed round by itself loses no local change.
        NotifySyncComplete(false);
        return;
    }
    // What was asked to go up is settled (written, already there, or the cloud's won), unless it
    // changed again meanwhile.
    for (const auto& [k, v] : r.asked)
        if (auto it = dirty_.find(k); it != dirty_.end() && it->second == v) dirty_.erase(it);
    std::vector<std::string> changed;
    // If a=2 was sent and a=3 set meanwhile, a is still in dirty_ and the returned 2 does not
    // overwrite it. Keys that the cloud copy lacks stay in values_, since this loop adds and
    // replaces but never removes.
    for (const auto& [k, v] : r.remote) {
        if (dirty_.count(k)) continue;  // changed here since: ours goes up next time
        auto it = values_.find(k);
        if (it == values_.end() || it->second != v) {
            changed.push_back(k);
            values_[k] = v;
        }
    }
    // The complete cloud copy becomes the base, including keys skipped above; the next round
    // compares with it to see which side moved.
    base_ = std::move(r.remote);
    haveBase_ = true;
    version_ = r.version;
    {
        std::lock_guard lock(mutex_);
        // Polling begins once a synchronisation has succeeded, so it has a version to ask from.
        // Later rounds with the same token leave the generation alone and do not void a running
        // poll.
        if (pollToken_ != session_.token) {
            pollToken_ = session_.token;
            ++pollGeneration_;
        }
    }
    cv_.notify_all();
    // The first successful round of a session reports just its end, even if it changed values;
    // listeners should read their data again on sync-complete.
    const bool first = !synced_;
    synced_ = true;
    if (!first && !changed.empty()) NotifySavedDataChanged(changed);
    NotifySyncComplete(true);
}

void HttpCloudStore::ApplySignIn(SignInOutcome& r) {
    SignInDone done;
    // Taken off the queue for failed sign-ins as well, otherwise the next result would reach the
    // wrong callback.
    if (!signInDone_.empty()) {
        done = std::move(signInDone_.front());
        signInDone_.pop_front();
    }
    if (r.result.ok()) {
        // Another player's values must not go up under this one.
        if (session_.user != r.user) {
            values_.clear();
            dirty_.clear();
        }
        session_ = {options_.url, r.user, r.result.token};
        // The old base belongs to the previous session. Without one, the next round lets differing
        // cloud values win. Nothing is synchronised from here; polling resumes after the next
        // successful Synchronize.
        base_.clear();
        haveBase_ = synced_ = false;
        version_ = -1;
        {
            std::lock_guard lock(mutex_);
            knownVersion_ = -1;
            pollToken_.clear();
            ++pollGeneration_;
        }
        Log::Info("[CloudStore] signed in as " + r.user);
        NotifyUserChanged(r.user);
    }
    // The session holds the token by now, so the callback gets the outcome without it. It runs
    // after the user-changed listeners.
    r.result.token.clear();
    if (done) {
        try {
            done(r.result);
        } catch (const std::exception& e) {
            Log::Error(std::string("[CloudStore] sign-in listener failed: ") + e.what());
        }
    }
}

}  // namespace engine
