/*
 * Answers HTTP requests from maps held in memory. Handle serves the health, register and log-in
 * paths to anyone, and for the rest turns the Bearer token into a user and works on that user's
 * player. Accounts, tokens and players are shared between the server's handlers and the test's
 * direct calls, so one mutex guards them. Each stored write raises the player's version and wakes
 * the condition variable on which long polls sleep. Tests use the public methods to play another
 * device or to look at what was stored.
 */
#pragma once
// The cloud save service's API in memory, on a TestHttpServer: accounts, one versioned copy per
// player with compare-and-set writes, and the long poll. For the store's and the game's tests;
// the service itself has its own tests against Redis.
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

#include "tests/common/TestHttpServer.h"

namespace testsupport {

class FakeCloudService {
public:
    FakeCloudService() : server_(std::make_unique<TestHttpServer>([this](const TestRequest& r) { return Handle(r); })) {}
    // Releases sleeping polls before stopping the server; otherwise a handler could sit in its
    // wait for up to pollSeconds. The lock is dropped first because a woken poll has to take it
    // again to finish.
    ~FakeCloudService() {
        {
            std::lock_guard lock(m_);
            closing_ = true;
        }
        cv_.notify_all();
        server_->Stop();
    }
    std::string Url() const { return server_->Url(); }
    int port() const { return server_->port; }
    TestHttpServer& server() { return *server_; }

    // Set by a test: every request is accepted and never answered.
    std::atomic<bool> silent{false};
    // Count requests that got past the token check, refused ones too: a PUT answered with 409
    // still adds to puts.
    std::atomic<int> puts{0}, gets{0}, polls{0};
    // Read when a poll arrives, so a change applies to later polls and not to one already waiting.
    float pollSeconds = 25.0f;

    void AddAccount(const std::string& user, const std::string& password) {
        std::lock_guard lock(m_);
        passwords_[user] = password;
    }
    // What the service holds for a player (as another device would have written it).
    void Write(const std::string& user, const std::string& key, const std::string& value) {
        {
            std::lock_guard lock(m_);
            Player& p = players_[user];
            p.values[key] = value;
            // The first write for a new player takes the version from 0 to 1, which ends any poll
            // waiting with since=0.
            ++p.version;
        }
        cv_.notify_all();
    }
    std::optional<std::string> Read(const std::string& user, const std::string& key) {
        std::lock_guard lock(m_);
        // Looking up an unknown user creates an empty player at version 0, which reads the same as
        // having no save.
        auto& v = players_[user].values;
        auto it = v.find(key);
        if (it == v.end()) return std::nullopt;
        return it->second;
    }
    int64_t Version(const std::string& user) {
        std::lock_guard lock(m_);
        return players_[user].version;
    }
    // Signs `user` up and returns a token, as a log-in would.
    std::string TokenFor(const std::string& user) {
        std::lock_guard lock(m_);
        // emplace keeps the password of an account that already exists, unlike AddAccount, which
        // replaces it.
        passwords_.emplace(user, "secret-" + user);
        const std::string token = "tok-" + user + "-" + std::to_string(++tokenCount_);
        tokens_[token] = user;
        return token;
    }
    // Makes the next write meet a newer copy, as when another device wrote just before it.
    std::atomic<bool> bumpBeforeNextPut{false};

private:
    struct Player {
        int64_t version = 0;
        std::map<std::string, std::string> values;
    };
    using json = nlohmann::json;
    static TestReply Error(int status, const std::string& what) { return {status, json{{"error", what}}.dump()}; }
    std::string Copy(const Player& p) const { return json{{"version", p.version}, {"values", p.values}}.dump(); }

    TestReply Handle(const TestRequest& r) {
        // Tested before the lock is taken, so a silent service does not touch the shared state or
        // the counters.
        if (silent) return {0, "", true};
        // A unique_lock because the long poll below has to release the mutex while it waits.
        std::unique_lock lock(m_);
        if (r.method == "GET" && r.path == "/healthz") return {200, R"({"status":"ok"})"};
        if (r.method == "POST" && (r.path == "/v1/register" || r.path == "/v1/login")) {
            // With exceptions off, a malformed body parses to a discarded value, which is not an
            // object and so gets the 400 below.
            const json j = json::parse(r.body, nullptr, false);
            if (!j.is_object() || !j.contains("user") || !j.contains("password")) return Error(400, "bad request");
            const std::string user = j["user"].get<std::string>(), pw = j["password"].get<std::string>();
            if (r.path == "/v1/register") {
                if (passwords_.count(user)) return Error(409, "that user name is taken");
                passwords_[user] = pw;
            } else if (!passwords_.count(user) || passwords_[user] != pw) {
                return Error(401, "wrong user name or password");
            }
            const std::string token = "tok-" + user + "-" + std::to_string(++tokenCount_);
            // Earlier tokens stay valid, so one user can be signed in on several devices; logging
            // out removes only the token used.
            tokens_[token] = user;
            return {200, json{{"token", token}}.dump()};
        }
        const std::string auth = r.Header("authorization");
        // rfind at position 0 is a prefix test, and 7 is the length of "Bearer ". A missing header
        // and an unknown token both end in the 401.
        auto t = auth.rfind("Bearer ", 0) == 0 ? tokens_.find(auth.substr(7)) : tokens_.end();
        if (t == tokens_.end()) return Error(401, "sign in first");
        const std::string user = t->second;
        if (r.method == "POST" && r.path == "/v1/logout") {
            tokens_.erase(t);
            return {200, "{}"};
        }
        // Created at version 0 on first use. The reference stays good while a poll sleeps without
        // the lock, because inserting into a std::map does not move its other entries.
        Player& p = players_[user];
        if (r.method == "GET" && r.path == "/v1/save") {
            ++gets;
            return {200, Copy(p)};
        }
        if (r.method == "PUT" && r.path == "/v1/save") {
            ++puts;
            const json j = json::parse(r.body, nullptr, false);
            if (!j.is_object() || !j["version"].is_number_integer() || !j["values"].is_object()) return Error(400, "bad request");
            // exchange clears the flag, so only one write is hit. A PUT based on version 4 finds 5
            // and gets a 409; its retry with 5 is stored as 6.
            if (bumpBeforeNextPut.exchange(false)) {
                p.values["other-device"] = "was here";
                ++p.version;
            }
            // The refusal carries the whole current copy, so the client can merge and retry
            // without another GET.
            if (j["version"].get<int64_t>() != p.version) return {409, Copy(p)};
            // Keys absent from the request are kept: writing b=3 over a=1, b=2 leaves a=1, b=3.
            for (auto& [k, v] : j["values"].items()) p.values[k] = v.get<std::string>();
            ++p.version;
            cv_.notify_all();
            return {200, json{{"version", p.version}}.dump()};
        }
        if (r.method == "GET" && r.path == "/v1/changes") {
            ++polls;
            // Versions start at 0, so a poll without "since" is answered at once.
            int64_t since = -1;
            if (r.query.rfind("since=", 0) == 0) since = std::stoll(r.query.substr(6));
            // A poll with since=4 sleeps while the version is 4 and answers when a write makes it
            // 5. On a timeout it still replies 200, with the version unchanged.
            cv_.wait_for(lock, std::chrono::duration<float>(pollSeconds), [&] { return closing_ || server_->stopping() || p.version > since; });
            return {200, json{{"version", p.version}}.dump()};
        }
        return Error(404, "no such path");
    }

    std::unique_ptr<TestHttpServer> server_;
    std::mutex m_;
    std::condition_variable cv_;
    bool closing_ = false;
    int tokenCount_ = 0;
    // The first maps user name to password, the second token to user name.
    std::map<std::string, std::string> passwords_, tokens_;
    std::map<std::string, Player> players_;
};

}  // namespace testsupport
