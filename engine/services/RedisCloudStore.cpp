/*
 * Synchronises the player's values with one Redis hash, doing the blocking network calls on a
 * worker thread. Synchronize hands the worker a copy of the unsent changes through job_; Run
 * writes them, reads the whole hash back and leaves the outcome in result_, which Poll applies on
 * the caller's thread. The mutex covers only job_, result_ and stop_; the values, the unsent
 * changes and the flags are touched outside the worker alone. busy_ allows one round at a time, so
 * neither slot is overwritten before it is used.
 */
#include "engine/services/RedisCloudStore.h"

#include <hiredis.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Splits seconds into whole seconds and microseconds: 1.5 becomes {1, 500000}. The floor of 0.05 s
// matters because a socket time-out of zero means waiting without limit.
timeval ToTimeval(float seconds) {
    const long us = long(std::max(seconds, 0.05f) * 1e6f);
    return timeval{us / 1000000, us % 1000000};
}

struct ReplyDeleter {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Passes each argument with its length, so spaces, percent signs and zero bytes in a value arrive
// unchanged. The pointers borrow from args, which outlives the blocking call.
Reply Command(redisContext* c, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    return Reply(static_cast<redisReply*>(redisCommandArgv(c, int(argv.size()), argv.data(), lens.data())));
}

// Why a command failed, or "" when it did not.
std::string Failure(redisContext* c, const Reply& r) {
    // No reply means the connection failed, and the context holds the reason; an error reply is
    // the server's own refusal.
    if (!r) return c->err ? std::string(c->errstr) : std::string("no answer");
    if (r->type == REDIS_REPLY_ERROR) return std::string(r->str, r->len);
    return {};
}
}  // namespace

// Turns "db:6380/" into host "db" and port 6380; without a port, the default in Options stays. On
// failure the reason goes to why, which may be null.
std::optional<RedisCloudStore::Options> RedisCloudStore::ParseAddress(const std::string& address, std::string* why) {
    auto fail = [&](const char* reason) -> std::optional<Options> {
        if (why) *why = reason;
        return std::nullopt;
    };
    std::string a = address;
    if (a.rfind("redis://", 0) == 0) a = a.substr(8);
    if (a.find('@') != std::string::npos) return fail("the address holds credentials; put the password in cloud_store_password");
    if (!a.empty() && a.back() == '/') a.pop_back();
    if (a.empty()) return fail("no address");
    Options o;
    std::string portText;
    // Brackets separate the colons of an IPv6 host from the one before the port: "[a:b]:70" gives
    // host "a:b" and port 70.
    if (a.front() == '[') {
        const size_t close = a.find(']');
        if (close == std::string::npos) return fail("unclosed [ in the address");
        o.host = a.substr(1, close - 1);
        if (close + 1 < a.size()) {
            if (a[close + 1] != ':') return fail("text after the address");
            portText = a.substr(close + 2);
        }
    } else {
        const size_t colon = a.rfind(':');
        // Splits only at a single colon. With two or more, the text is taken as a bare IPv6 host
        // and the default port is kept.
        if (colon != std::string::npos && a.find(':') == colon) {
            o.host = a.substr(0, colon);
            portText = a.substr(colon + 1);
        } else {
            o.host = a;
        }
    }
    if (o.host.empty()) return fail("no host");
    // Colons pass for IPv6 hosts. A path after the host, as in "db/2", is refused here.
    for (unsigned char ch : o.host)
        if (!(std::isalnum(ch) || ch == '.' || ch == '-' || ch == ':' || ch == '_')) return fail("the host has characters a host name cannot have");
    if (!portText.empty()) {
        // Five digits reach 99999 at most, so the sum below can't overflow before the range check.
        if (portText.size() > 5) return fail("bad port");
        int port = 0;
        for (unsigned char ch : portText) {
            if (!std::isdigit(ch)) return fail("bad port");
            port = port * 10 + (ch - '0');
        }
        if (port < 1 || port > 65535) return fail("bad port");
        o.port = port;
    }
    return o;
}

RedisCloudStore::RedisCloudStore(Options options) : options_(std::move(options)) {
    // Started in the body, once all members exist, because Worker uses the mutex and the condition
    // at once.
    thread_ = std::thread([this] { Worker(); });
}

RedisCloudStore::~RedisCloudStore() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker can't miss it between testing the condition and going
        // to sleep.
        stop_ = true;
    }
    cv_.notify_all();
    // A synchronisation in flight ends within its time-outs.
    if (thread_.joinable()) thread_.join();
}

void RedisCloudStore::SetString(const std::string& key, const std::string& value) {
    CloudStore::SetString(key, value);
    // Keeps the latest value per key, so a key set twice before a round is sent once.
    dirty_[key] = value;
}

void RedisCloudStore::Synchronize() {
    if (busy_) {
        again_ = true;  // one more round once this one is back, with what changed meanwhile
        return;
    }
    StartSync();
}

void RedisCloudStore::StartSync() {
    busy_ = true;
    again_ = false;
    {
        std::lock_guard lock(mutex_);
        // Copied, not moved: the changes stay unsent until Poll sees them succeed. An empty map is
        // still a job, and that round only reads.
        job_ = dirty_;
    }
    cv_.notify_all();
}

void RedisCloudStore::Worker() {
    for (;;) {
        std::map<std::string, std::string> push;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return stop_ || job_.has_value(); });
            // Stopping comes before a waiting job, so one not yet taken is dropped at shutdown.
            if (stop_) return;
            push = std::move(*job_);
            job_.reset();
        }
        // Runs without the lock, so Poll and Synchronize never wait for the network.
        Result r = Run(options_, push);
        std::lock_guard lock(mutex_);
        result_ = std::move(r);
    }
}

// Opens a fresh connection for each round. The writes come before the read, so the answer already
// includes them. They are separate commands: a failure halfway leaves the earlier ones stored, and
// as ok is still false, all of them are sent again next time.
RedisCloudStore::Result RedisCloudStore::Run(const Options& o, const std::map<std::string, std::string>& push) {
    Result res;
    res.pushed = push;
    std::unique_ptr<redisContext, void (*)(redisContext*)> c(
        redisConnectWithTimeout(o.host.c_str(), o.port, ToTimeval(o.connectTimeoutSeconds)), &redisFree);
    // A failed connection still returns a context holding the error, which the deleter frees; null
    // means there was not even a context.
    if (!c || c->err) {
        res.error = c ? "cannot connect to " + o.host + ":" + std::to_string(o.port) + ": " + c->errstr : "cannot connect";
        return res;
    }
    // The limit applies to each wait on the socket, so a round with many keys can last much
    // longer.
    redisSetTimeout(c.get(), ToTimeval(o.commandTimeoutSeconds));
    if (!o.password.empty()) {
        Reply r = Command(c.get(), {"AUTH", o.password});
        if (std::string f = Failure(c.get(), r); !f.empty()) {
            res.error = "authentication refused: " + f;
            return res;
        }
    }
    for (const auto& [k, v] : push) {
        Reply r = Command(c.get(), {"HSET", o.hash, k, v});
        if (std::string f = Failure(c.get(), r); !f.empty()) {
            res.error = "cannot write: " + f;
            return res;
        }
    }
    Reply all = Command(c.get(), {"HGETALL", o.hash});
    if (std::string f = Failure(c.get(), all); !f.empty()) {
        res.error = "cannot read: " + f;
        return res;
    }
    // The answer is a flat list of field, value, field, value, hence the even count. A hash that
    // does not exist gives an empty list, which is a success.
    if (all->type != REDIS_REPLY_ARRAY || all->elements % 2 != 0) {
        res.error = "unexpected answer to HGETALL";
        return res;
    }
    for (size_t i = 0; i + 1 < all->elements; i += 2) {
        const redisReply* k = all->element[i];
        const redisReply* v = all->element[i + 1];
        if (k->type != REDIS_REPLY_STRING || v->type != REDIS_REPLY_STRING) continue;
        res.remote[std::string(k->str, k->len)] = std::string(v->str, v->len);
    }
    res.ok = true;
    return res;
}

void RedisCloudStore::Poll() {
    std::optional<Result> r;
    {
        std::lock_guard lock(mutex_);
        r = std::move(result_);
        // Needed because an optional that was moved from still holds a value; without it, the next
        // Poll would apply an emptied result.
        result_.reset();
    }
    if (!r) return;
    // Cleared before the notifications, so a listener that calls Synchronize starts a new round
    // directly.
    busy_ = false;
    if (!r->ok) {
        Log::Warning("[CloudStore] synchronisation failed: " + r->error);
        NotifySyncComplete(false);
    } else {
        // Written values are done unless they changed again meanwhile.
        for (const auto& [k, v] : r->pushed)
            if (auto it = dirty_.find(k); it != dirty_.end() && it->second == v) dirty_.erase(it);
        std::vector<std::string> changed;
        // If a key went up as 5 and was set to 7 meanwhile, it is still unsent, so the 5 read back
        // is ignored and 7 goes up next round. Keys absent from the hash keep their local value.
        for (const auto& [k, v] : r->remote) {
            if (dirty_.count(k)) continue;  // changed here since: ours goes up next time
            auto it = values_.find(k);
            if (it == values_.end() || it->second != v) {
                changed.push_back(k);
                values_[k] = v;
            }
        }
        // The first success fills the local values without reporting them as changed; a failed
        // round does not use up that exemption.
        const bool first = !synced_;
        synced_ = true;
        if (!first && !changed.empty()) NotifySavedDataChanged(changed);
        NotifySyncComplete(true);
    }
    // Runs after a failure too. If a listener has already started a round, busy_ is set and that
    // round carries the waiting changes.
    if (again_ && !busy_) StartSync();
}

}  // namespace engine
