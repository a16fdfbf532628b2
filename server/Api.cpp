/*
 * Answers the HTTP routes of an account and save service whose accounts, tokens, counters and
 * saves live in Redis. Handle picks a coroutine by path and method. The save and change routes
 * turn the bearer token into a Caller through Authenticate, then hand its account id to a Lua
 * script that checks it against the stored account. A successful PutSave raises the version and
 * publishes it, which wakes the polls waiting in Changes. Password work runs on a separate thread
 * pool, so it does not hold up the coroutines' executor.
 */
#include "server/Api.h"

#include <charconv>
#include <chrono>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "server/Crypto.h"

namespace cloud {

using asio::use_awaitable;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

const std::string PREFIX = "trinket-trio:";

// Keys are built from checked user names and hashes only; client texts travel as arguments.
std::string PlayerKey(const std::string& user) { return PREFIX + "{" + user + "}"; }
// The braces in PlayerKey are a Redis Cluster hash tag: only the text inside them picks the slot.
// The player hash, this counter and the change channel therefore share a slot, which PUT_SCRIPT
// needs because it touches all three.
std::string WritesKey(const std::string& user) { return PlayerKey(user) + ":writes"; }
std::string FailsKey(const std::string& user) { return PlayerKey(user) + ":fails"; }
// Hashing gives the key a fixed shape whatever text the address holds. There is no hash tag here,
// so this counter may sit in another slot than the user's, and Login handles the two in separate
// calls.
std::string AddressFailsKey(const std::string& address) { return PREFIX + "fails:" + Sha256Hex(address); }
// The token itself is not stored. Redis sees its hash as the key, so a listing of keys does not
// give out usable tokens.
std::string TokenKey(const std::string& token) { return PREFIX + "token:" + Sha256Hex(token); }
std::string ChangesChannel(const std::string& user) { return PlayerKey(user) + ":changes"; }

// The player hash: "account" (id of this registration), "password" (Argon2id string),
// "version", and one "v:<key>" field per stored value.
const char* REGISTER_SCRIPT = R"(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], 'account', ARGV[1], 'password', ARGV[2], 'version', '0')
return 1
)";

// Returns a flat list, the version first and then names and values in turn, such as 7, gold, 120.
// The "v:" prefix keeps stored names apart from the hash's own fields and is cut off here. The
// account id is compared first, so a token from one registration cannot read a later one under the
// same name.
const char* LOAD_SCRIPT = R"(
if redis.call('HGET', KEYS[1], 'account') ~= ARGV[1] then return redis.error_reply('NOACCOUNT') end
local all = redis.call('HGETALL', KEYS[1])
local out = {redis.call('HGET', KEYS[1], 'version') or '0'}
for i = 1, #all, 2 do
  if string.sub(all[i], 1, 2) == 'v:' then
    out[#out + 1] = string.sub(all[i], 3)
    out[#out + 1] = all[i + 1]
  end
end
return out
)";

// Compare-and-set of the whole save; the change is announced in the same step.
const char* PUT_SCRIPT = R"(
if redis.call('HGET', KEYS[1], 'account') ~= ARGV[1] then return redis.error_reply('NOACCOUNT') end
local writes = redis.call('INCR', KEYS[2])
if writes == 1 then redis.call('EXPIRE', KEYS[2], ARGV[4]) end
if writes > tonumber(ARGV[3]) then return {'RATE', redis.call('TTL', KEYS[2])} end
local all = redis.call('HGETALL', KEYS[1])
local cur = tonumber(redis.call('HGET', KEYS[1], 'version') or '0')
if cur ~= tonumber(ARGV[2]) then
  local out = {'CONFLICT', tostring(cur)}
  for i = 1, #all, 2 do
    if string.sub(all[i], 1, 2) == 'v:' then
      out[#out + 1] = string.sub(all[i], 3)
      out[#out + 1] = all[i + 1]
    end
  end
  return out
end
for i = 1, #all, 2 do
  if string.sub(all[i], 1, 2) == 'v:' then redis.call('HDEL', KEYS[1], all[i]) end
end
for i = 5, #ARGV, 2 do redis.call('HSET', KEYS[1], 'v:' .. ARGV[i], ARGV[i + 1]) end
local next = tostring(cur + 1)
redis.call('HSET', KEYS[1], 'version', next)
redis.call('SPUBLISH', KEYS[1] .. ':changes', next)
return {'OK', next}
)";

// Reading does not count as an attempt. A missing counter gives 0, and its TTL is then negative.
const char* COUNT_SCRIPT = R"(
return {tonumber(redis.call('GET', KEYS[1]) or '0'), redis.call('TTL', KEYS[1])}
)";

// The expiry is set by the first failure alone, so the window runs from that moment and later
// failures do not extend it. Doing both steps in one script keeps a lost connection from leaving a
// counter that never expires.
const char* FAIL_SCRIPT = R"(
local n = redis.call('INCR', KEYS[1])
if n == 1 then redis.call('EXPIRE', KEYS[1], ARGV[1]) end
return n
)";

constexpr uint64_t MAX_VERSION = 1ULL << 53;  // exact in Redis's Lua numbers
constexpr size_t MAX_KEY_BYTES = 128;

// Accepts the text only when all of it is a decimal number that fits; 20 digits is the longest a
// 64-bit value can have. Check the result before using out: "12a" returns false but leaves 12
// there, while an overflowing number leaves out as it was.
bool ParseUnsigned(std::string_view text, uint64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

// Reads name and value pairs starting at first, which is 1 for a LOAD_SCRIPT reply and 2 for a
// conflict, where the outcome word comes before the version. A last name without a value is
// ignored.
json ValuesFrom(const RedisReply& r, size_t first) {
    json values = json::object();
    for (size_t i = first; i + 1 < r.elements.size(); i += 2) values[r.elements[i].str] = r.elements[i + 1].str;
    return values;
}

// Bytes that are not valid UTF-8 become the replacement character; the library's default would
// throw while the answer is being built.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

Response Unavailable(unsigned version) {
    Response r = ErrorResponse(http::status::service_unavailable, "storage unavailable, try again soon", version);
    r.set(http::field::retry_after, "1");
    return r;
}

// Bodies built outside the coroutines (g++ 12 mishandles brace-initialised temporaries there).
Response TokenResponse(const std::string& token, unsigned v) {
    return JsonResponse(http::status::ok, Dump(json{{"token", token}}), v);
}
Response SaveResponse(uint64_t version, const RedisReply& r, size_t first, unsigned v) {
    json body = json::object();
    body["version"] = version;
    body["values"] = ValuesFrom(r, first);
    return JsonResponse(http::status::ok, Dump(body), v);
}
Response ConflictResponse(uint64_t version, const RedisReply& r, unsigned v) {
    json body = json::object();
    body["error"] = "version conflict";
    body["version"] = version;
    body["values"] = ValuesFrom(r, 2);
    return JsonResponse(http::status::conflict, Dump(body), v);
}
Response VersionResponse(uint64_t version, unsigned v) {
    json body = json::object();
    body["version"] = version;
    return JsonResponse(http::status::ok, Dump(body), v);
}

Response TooMany(const std::string& message, long long retryAfter, unsigned version) {
    Response r = ErrorResponse(http::status::too_many_requests, message, version);
    // A Redis TTL can be 0 or negative, when a key is about to go, is gone or has no expiry, so
    // the wait told to the client is at least one second.
    r.set(http::field::retry_after, std::to_string(std::max(1LL, retryAfter)));
    return r;
}

// {"user","password"} from a body; an error text when the body is not that.
std::string ReadCredentials(const Request& req, std::string& user, std::string& password) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line tests.
    json body = json::parse(req.body(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) return "the body must be a JSON object";
    auto u = body.find("user"), p = body.find("password");
    if (u == body.end() || !u->is_string() || p == body.end() || !p->is_string())
        return "the body needs \"user\" and \"password\" texts";
    user = u->get<std::string>();
    password = p->get<std::string>();
    if (!IsValidUserName(user)) return "user names are 3 to 32 of a-z, 0-9, _ and -";
    // Lengths count bytes, not characters, so four two-byte letters already make 8. The upper
    // bound also limits how much text goes into the hash.
    if (password.size() < 8 || password.size() > 1024) return "passwords are 8 to 1024 bytes long";
    if (!IsValidUtf8(password)) return "passwords must be UTF-8 text";
    return {};
}

}  // namespace

Response JsonResponse(http::status status, const std::string& body, unsigned version) {
    Response r{status, version};
    r.set(http::field::server, "trinket-cloud");
    r.set(http::field::content_type, "application/json");
    // Bodies can carry tokens and saves, so caches along the way are told not to keep them.
    r.set(http::field::cache_control, "no-store");
    r.body() = body;
    // Must follow the body assignment, since it works out Content-Length from the body.
    r.prepare_payload();
    return r;
}

Response ErrorResponse(http::status status, const std::string& message, unsigned version) {
    return JsonResponse(status, Dump(json{{"error", message}}), version);
}

Api::Api(asio::any_io_executor ex, const Config& config, RedisClient& redis, RedisSubscriber& feed, Metrics& metrics,
         asio::thread_pool& hashPool)
    : ex(ex), config(config), redis(redis), feed(feed), metrics(metrics), hashPool(hashPool) {
    // Login checks against this hash when the name is unknown, so such a name still costs a full
    // password verification. The password behind it is a random token that is not kept.
    dummyHash = HashPassword(NewToken());
}

// Gives a small fixed set of names whatever the client asks for: "/v1/save?x=1" becomes "save" and
// "/v1/save/" becomes "other". A route added to Handle needs an entry here too, or it is reported
// as "other".
std::string Api::RouteName(const Request& req) {
    const std::string_view target = req.target();
    const std::string_view path = target.substr(0, target.find('?'));
    for (const char* name : {"/v1/register", "/v1/login", "/v1/logout", "/v1/save", "/v1/changes", "/healthz", "/metrics"})
        if (path == name) return std::string(name).substr(std::string(name).rfind('/') + 1);
    return "other";
}

namespace {
// Runs a job on the pool and resumes the caller on its own executor with the result. A named
// initiation, not a lambda: g++ 12 copies closures handed to coroutines bytewise.
template <class R>
struct PoolJob {
    PoolJob(asio::thread_pool* pool, std::shared_ptr<std::function<R()>> job) : pool(pool), job(std::move(job)) {}
    PoolJob(const PoolJob& o) : pool(o.pool), job(o.job) {}
    asio::thread_pool* pool;
    std::shared_ptr<std::function<R()>> job;
    template <class Handler>
    void operator()(Handler handler) const {
        // Taken before the handler is moved away on the next line. It is the executor the waiting
        // coroutine must resume on.
        auto back = asio::get_associated_executor(handler);
        // A use_awaitable handler can be moved but not copied. Shared ownership lets both posted
        // lambdas carry it.
        auto shared = std::make_shared<Handler>(std::move(handler));
        auto work = job;
        // Two hops: the job runs on a pool thread, then the result is posted back, so the handler
        // and the coroutine behind it do not continue on the pool.
        asio::post(*pool, [work, shared, back] {
            auto result = std::make_shared<R>((*work)());
            asio::post(back, [shared, result] { std::move(*shared)(std::move(*result)); });
        });
    }
};

// The completion signature void(R) makes the job's result the value of the co_await. The
// initiation is a local of this coroutine, so it stays alive while the coroutine is suspended.
template <class R>
asio::awaitable<R> RunOn(asio::thread_pool& pool, const std::shared_ptr<std::function<R()>>& job) {
    const PoolJob<R> initiation(&pool, job);
    R r = co_await asio::async_initiate<decltype(use_awaitable), void(R)>(initiation, use_awaitable);
    co_return r;
}
}  // namespace

// The password is taken by value and moved into the job, so the pool thread does not read from a
// caller's variable.
asio::awaitable<std::string> Api::Hash(std::string password) {
    auto job = std::make_shared<std::function<std::string()>>([p = std::move(password)] { return HashPassword(p); });
    std::string h = co_await RunOn<std::string>(hashPool, job);
    co_return h;
}

asio::awaitable<bool> Api::Verify(std::string hash, std::string password) {
    auto job = std::make_shared<std::function<bool()>>(
        [h = std::move(hash), p = std::move(password)] { return VerifyPassword(h, p); });
    const bool ok = co_await RunOn<bool>(hashPool, job);
    co_return ok;
}

asio::awaitable<RedisReply> Api::Eval(const char* script, std::vector<std::string> keys, std::vector<std::string> args) {
    std::vector<std::string> cmd{"EVAL", script, std::to_string(keys.size())};
    // Copied before the loop below moves the keys out. There must be at least one key, and in a
    // cluster the others have to share its slot.
    const std::string routeKey = keys.front();
    for (auto& k : keys) cmd.push_back(std::move(k));
    for (auto& a : args) cmd.push_back(std::move(a));
    RedisReply r = co_await redis.Command(routeKey, std::move(cmd));
    co_return r;
}

asio::awaitable<Response> Api::Handle(const Request& req, const std::string& peer, const std::shared_ptr<ClientGone>& gone) {
    const std::string_view target = req.target();
    const auto q = target.find('?');
    const std::string path(target.substr(0, q));
    const std::string query(q == std::string_view::npos ? std::string_view() : target.substr(q + 1));
    const auto method = req.method();
    const unsigned v = req.version();
    auto only = [&](http::verb allowed) {
        Response r = ErrorResponse(http::status::method_not_allowed, "method not allowed", v);
        r.set(http::field::allow, std::string(http::to_string(allowed)));
        return r;
    };
    std::string address = peer;
    if (config.trustForwardedFor) {
        const std::string_view fwd = req["X-Forwarded-For"];
        if (!fwd.empty()) {
            // Each proxy appends the address it saw, so the last entry comes from the nearest one,
            // while earlier entries may have been sent by the client. "a, b" gives "b". An empty
            // or overlong entry leaves the connection's own peer address in use.
            std::string_view last = fwd.substr(fwd.rfind(',') == std::string_view::npos ? 0 : fwd.rfind(',') + 1);
            while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
            if (!last.empty() && last.size() < 64) address = std::string(last);
        }
    }

    if (path == "/v1/register") {
        if (method != http::verb::post) co_return only(http::verb::post);
        Response r = co_await Register(req);
        co_return r;
    }
    if (path == "/v1/login") {
        if (method != http::verb::post) co_return only(http::verb::post);
        Response r = co_await Login(req, address);
        co_return r;
    }
    if (path == "/v1/logout") {
        if (method != http::verb::post) co_return only(http::verb::post);
        Response r = co_await Logout(req);
        co_return r;
    }
    if (path == "/v1/save") {
        if (method == http::verb::get) {
            Response r = co_await GetSave(req);
            co_return r;
        }
        if (method == http::verb::put) {
            Response r = co_await PutSave(req);
            co_return r;
        }
        // Built by hand because the helper above names a single allowed method, and this route has
        // two.
        Response r = ErrorResponse(http::status::method_not_allowed, "method not allowed", v);
        r.set(http::field::allow, "GET, PUT");
        co_return r;
    }
    if (path == "/v1/changes") {
        if (method != http::verb::get) co_return only(http::verb::get);
        Response r = co_await Changes(req, query, gone);
        co_return r;
    }
    if (path == "/healthz") {
        if (method != http::verb::get) co_return only(http::verb::get);
        Response r = co_await Health();
        co_return r;
    }
    if (path == "/metrics") {
        if (method != http::verb::get) co_return only(http::verb::get);
        Response r = JsonResponse(http::status::ok, metrics.Text(), v);
        // Replaces the JSON type set by JsonResponse. The body stays as it was, so its
        // Content-Length still holds.
        r.set(http::field::content_type, "text/plain; version=0.0.4");
        co_return r;
    }
    co_return ErrorResponse(http::status::not_found, "not found", v);
}

asio::awaitable<Response> Api::Health() {
    const bool up = co_await redis.Ping();
    if (up) co_return JsonResponse(http::status::ok, R"({"status":"ok"})");
    // 11 is how Beast writes HTTP/1.1. No request is passed in here to take the version from.
    co_return Unavailable(11);
}

asio::awaitable<Response> Api::IssueToken(const std::string& user, const std::string& accountId, unsigned v) {
    const std::string token = NewToken();
    const std::string key = TokenKey(token);
    // The value is the user name, a space and the account id, which Authenticate splits at the
    // first space. EX lets Redis drop the token when its lifetime ends, so no cleanup is needed.
    RedisReply r = co_await redis.Command(key, Args("SET", key, user + " " + accountId, "EX", std::to_string(config.tokenLifetimeSeconds)));
    if (r.IsError()) co_return Unavailable(v);
    co_return TokenResponse(token, v);
}

asio::awaitable<Response> Api::Register(const Request& req) {
    const unsigned v = req.version();
    std::string user, password;
    if (auto bad = ReadCredentials(req, user, password); !bad.empty()) co_return ErrorResponse(http::status::bad_request, bad, v);
    const std::string hash = co_await Hash(std::move(password));
    if (hash.empty()) co_return Unavailable(v);
    const std::string accountId = NewAccountId();
    // The script tests for the name and writes the account in one step. Of two registrations
    // racing for a name, one gets 1 and the other gets 0, which becomes the conflict answer.
    RedisReply r = co_await Eval(REGISTER_SCRIPT, Args(PlayerKey(user)), Args(accountId, hash));
    if (r.IsError()) co_return Unavailable(v);
    if (r.integer != 1) co_return ErrorResponse(http::status::conflict, "that user name is taken", v);
    engine::Log::Info("[Cloud] registered a player");
    // The account exists by now. If storing the token fails, the client gets 503, and a repeated
    // registration would find the name taken; logging in still works.
    Response r2 = co_await IssueToken(user, accountId, v);
    co_return r2;
}

asio::awaitable<Response> Api::Login(const Request& req, const std::string& address) {
    const unsigned v = req.version();
    std::string user, password;
    if (auto bad = ReadCredentials(req, user, password); !bad.empty()) {
        // Any well-formed name may be tried; a malformed one cannot exist.
        co_return ErrorResponse(http::status::bad_request, bad, v);
    }
    const std::string userFails = FailsKey(user), addressFails = AddressFailsKey(address);
    const std::string counted[2] = {userFails, addressFails};
    const int limits[2] = {config.loginFailuresPerUser, config.loginFailuresPerAddress};
    // Both counters are read before any password work, so a blocked attempt costs no hash. With a
    // limit of 5, five counted failures are let through and the next attempt is refused until the
    // counter expires.
    for (int i = 0; i < 2; ++i) {
        const std::string& key = counted[i];
        const int limit = limits[i];
        RedisReply c = co_await Eval(COUNT_SCRIPT, Args(key), Args());
        if (c.IsError() || c.elements.size() < 2) co_return Unavailable(v);
        if (c.elements[0].integer >= limit)
            co_return TooMany("too many failed logins, try again later", c.elements[1].integer, v);
    }
    RedisReply acct = co_await redis.Command(PlayerKey(user), Args("HMGET", PlayerKey(user), "account", "password"));
    if (acct.IsError() || acct.elements.size() < 2) co_return Unavailable(v);
    // HMGET answers with two elements even for a missing player, so existence shows in their types
    // and not in the reply's size.
    const bool exists = acct.elements[0].type == RedisReply::Type::String && acct.elements[1].type == RedisReply::Type::String;
    std::string against = exists ? acct.elements[1].str : dummyHash;
    const bool verified = co_await Verify(std::move(against), std::move(password));
    // Both parts are needed: a match against dummyHash must not sign anyone in. Unknown names and
    // wrong passwords then share one answer and raise the same counters.
    const bool ok = verified && exists;
    if (!ok) {
        for (const std::string& key : counted) {
            RedisReply f = co_await Eval(FAIL_SCRIPT, Args(key), Args(std::to_string(config.loginWindowSeconds)));
            if (f.IsError()) co_return Unavailable(v);
        }
        co_return ErrorResponse(http::status::unauthorized, "wrong user name or password", v);
    }
    // Only the user's counter is cleared. The address keeps its count, so signing in to one
    // account does not wipe out failures against others. The reply is not looked at, and a failed
    // delete does not stop the login.
    co_await redis.Command(userFails, Args("DEL", userFails));
    Response r = co_await IssueToken(user, acct.elements[0].str, v);
    co_return r;
}

// Fills tokenKey for Logout, which deletes that key. Caller is meaningful only on Ok, as it may
// already be filled when the final name check refuses.
asio::awaitable<Api::AuthResult> Api::Authenticate(const Request& req, Caller& caller, std::string& tokenKey) {
    std::string_view auth = req[http::field::authorization];
    constexpr std::string_view scheme = "bearer ";
    // Equal length is refused as well, since it means a scheme with no token after it. The loop
    // below ignores case, so "Bearer" and "bearer" both pass.
    if (auth.size() <= scheme.size()) co_return AuthResult::Refused;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(auth[i])) != scheme[i]) co_return AuthResult::Refused;
    const std::string token(auth.substr(scheme.size()));
    if (!LooksLikeToken(token)) co_return AuthResult::Refused;
    tokenKey = TokenKey(token);
    RedisReply r = co_await redis.Command(tokenKey, Args("GET", tokenKey));
    // Kept apart from Refused so that a storage failure becomes 503 and does not tell the player
    // to sign in again. A missing key, as after expiry or logout, is not an error and falls to the
    // next line.
    if (r.IsError()) co_return AuthResult::Unavailable;
    if (r.type != RedisReply::Type::String) co_return AuthResult::Refused;
    const auto sp = r.str.find(' ');
    if (sp == std::string::npos) co_return AuthResult::Refused;
    caller.user = r.str.substr(0, sp);
    caller.accountId = r.str.substr(sp + 1);
    co_return IsValidUserName(caller.user) ? AuthResult::Ok : AuthResult::Refused;
}

// A macro because its co_return has to leave the calling handler, which a function could not do.
// It declares authResult, so it fits once per scope.
#define TRINKET_AUTHENTICATE(req, caller, tokenKey)                                                                 \
    const AuthResult authResult = co_await Authenticate(req, caller, tokenKey); \
    switch (authResult) {                                                         \
        case AuthResult::Ok: break;                                                                                 \
        case AuthResult::Unavailable: co_return Unavailable(req.version());                                         \
        case AuthResult::Refused:                                                                                   \
            co_return ErrorResponse(http::status::unauthorized, "sign in again: the token is not valid", req.version()); \
    }

asio::awaitable<Response> Api::Logout(const Request& req) {
    Caller caller;
    std::string tokenKey;
    TRINKET_AUTHENTICATE(req, caller, tokenKey);
    // Ends this one token. Others issued to the same player keep working until they expire or are
    // logged out themselves.
    RedisReply r = co_await redis.Command(tokenKey, Args("DEL", tokenKey));
    if (r.IsError()) co_return Unavailable(req.version());
    co_return JsonResponse(http::status::ok, "{}", req.version());
}

asio::awaitable<Response> Api::GetSave(const Request& req) {
    Caller caller;
    std::string tokenKey;
    TRINKET_AUTHENTICATE(req, caller, tokenKey);
    RedisReply r = co_await Eval(LOAD_SCRIPT, Args(PlayerKey(caller.user)), Args(caller.accountId));
    // The token can still be stored while the player hash is missing or belongs to another
    // registration. That is answered with 401, ahead of the general error check, which would turn
    // it into 503.
    if (r.type == RedisReply::Type::Error && r.str.find("NOACCOUNT") != std::string::npos)
        co_return ErrorResponse(http::status::unauthorized, "this account no longer exists", req.version());
    if (r.IsError() || r.elements.empty()) co_return Unavailable(req.version());
    uint64_t version = 0;
    ParseUnsigned(r.elements[0].str, version);
    co_return SaveResponse(version, r, 1, req.version());
}

asio::awaitable<Response> Api::PutSave(const Request& req) {
    const unsigned v = req.version();
    Caller caller;
    std::string tokenKey;
    TRINKET_AUTHENTICATE(req, caller, tokenKey);
    json body = json::parse(req.body(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) co_return ErrorResponse(http::status::bad_request, "the body must be a JSON object", v);
    auto ver = body.find("version");
    auto vals = body.find("values");
    // The unsigned test turns away negative numbers, fractions and texts, so the conversion after
    // it is exact.
    if (ver == body.end() || !ver->is_number_unsigned() || ver->get<uint64_t>() >= MAX_VERSION)
        co_return ErrorResponse(http::status::bad_request, "\"version\" must be the whole number last read", v);
    if (vals == body.end() || !vals->is_object())
        co_return ErrorResponse(http::status::bad_request, "\"values\" must be an object of texts", v);
    if (vals->size() > size_t(config.maxKeys))
        co_return ErrorResponse(http::status::bad_request, "a player keeps at most " + std::to_string(config.maxKeys) + " values", v);
    // The order is fixed by PUT_SCRIPT: account id, expected version, write limit, window in
    // seconds, then names and values in turn from ARGV[5] on. Change both together.
    std::vector<std::string> args{caller.accountId, std::to_string(ver->get<uint64_t>()), std::to_string(config.writesPerMinute), "60"};
    for (auto& [k, val] : vals->items()) {
        if (k.empty() || k.size() > MAX_KEY_BYTES || !IsValidUtf8(k))
            co_return ErrorResponse(http::status::bad_request, "value names are 1 to 128 bytes of UTF-8", v);
        if (!val.is_string()) co_return ErrorResponse(http::status::bad_request, "values must be texts", v);
        const auto& text = val.get_ref<const std::string&>();
        if (!IsValidUtf8(text)) co_return ErrorResponse(http::status::bad_request, "values must be UTF-8 text", v);
        args.push_back(k);
        args.push_back(text);
    }
    // The sent values replace the whole save, so a name left out is deleted. Sending version 7
    // while 7 is stored gives 8; if 9 is stored, nothing is written and the reply carries 9 with
    // its values. Conflicting attempts count toward the write limit too, because the script counts
    // before it compares.
    RedisReply r = co_await Eval(PUT_SCRIPT, Args(PlayerKey(caller.user), WritesKey(caller.user)), std::move(args));
    if (r.type == RedisReply::Type::Error && r.str.find("NOACCOUNT") != std::string::npos)
        co_return ErrorResponse(http::status::unauthorized, "this account no longer exists", v);
    if (r.IsError() || r.elements.size() < 2) co_return Unavailable(v);
    const std::string& outcome = r.elements[0].str;
    // Here the second element is an integer, the seconds left in the window. In the other two
    // outcomes it is the version as text, so this case must leave before the parsing below.
    if (outcome == "RATE") co_return TooMany("saving too often, wait a moment", r.elements[1].integer, v);
    uint64_t stored = 0;
    ParseUnsigned(r.elements[1].str, stored);
    if (outcome == "CONFLICT")
        co_return ConflictResponse(stored, r, v);
    co_return VersionResponse(stored, v);
}

// A long poll: answers at once with the save if the stored version is above since, and otherwise
// waits for an announcement, the timeout or the client's departure.
asio::awaitable<Response> Api::Changes(const Request& req, const std::string& query, const std::shared_ptr<ClientGone>& gone) {
    const unsigned v = req.version();
    Caller caller;
    std::string tokenKey;
    TRINKET_AUTHENTICATE(req, caller, tokenKey);
    uint64_t since = 0;
    bool haveSince = false;
    // An empty query makes one pass over an empty part. In "x=1&since=7" the second pass starts at
    // 4 and reads 7. If since is repeated, the last one decides, and a malformed last one leads to
    // the 400 below.
    for (size_t pos = 0; pos <= query.size();) {
        const size_t amp = std::min(query.find('&', pos), query.size());
        const std::string_view part = std::string_view(query).substr(pos, amp - pos);
        if (part.rfind("since=", 0) == 0) haveSince = ParseUnsigned(part.substr(6), since);
        pos = amp + 1;
    }
    if (!haveSince) co_return ErrorResponse(http::status::bad_request, "GET /v1/changes?since=<version>", v);
    // There is no co_await between this check and the increment below, so the coroutine cannot be
    // suspended between testing the limit and taking a place.
    int& polls = pollsPerPlayer[caller.user];
    if (polls >= config.maxPollsPerPlayer) co_return TooMany("too many open change polls for this player", 5, v);

    // Open-poll bookkeeping undone on every way out.
    struct Guard {
        Api& api;
        std::string user, channel;
        uint64_t id;
        // The guard is created before Listen, so this also runs when listening fails. Dropping the
        // entry at zero keeps the map to players with open polls.
        ~Guard() {
            api.feed.Unlisten(channel, id);
            api.metrics.PollClosed();
            if (--api.pollsPerPlayer[user] <= 0) api.pollsPerPlayer.erase(user);
        }
    };
    ++polls;
    metrics.PollOpened();
    const uint64_t id = nextPollId++;
    const std::string channel = ChangesChannel(caller.user);
    Guard guard{*this, caller.user, channel, id};

    // The timer serves as both timeout and wake-up signal, since cancelling it ends the wait
    // early. It is shared because the listener and the onGone hook hold it as well as this
    // coroutine.
    auto wake = std::make_shared<asio::steady_timer>(ex, std::chrono::seconds(config.pollTimeoutSeconds));
    auto news = std::make_shared<bool>(false);
    const RedisSubscriber::Listener onNews = [wake, news, since](const std::string& msg) {
        uint64_t announced = 0;
        // An empty message means "read again"; a version at or below ours is old news.
        if (!msg.empty() && ParseUnsigned(msg, announced) && announced <= since) return;
        *news = true;
        wake->cancel();
    };
    // Listening starts before the first read. The other way round, a save landing between the read
    // and the subscription would go unnoticed until the timeout.
    const bool listening = co_await feed.Listen(channel, id, onNews);
    if (!listening) co_return Unavailable(v);
    // Fixed once, so wake-ups that bring nothing new do not lengthen the poll.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(config.pollTimeoutSeconds);
    if (gone) gone->onGone = [wake] { wake->cancel(); };
    // The flag is cleared before the read, not after it. News that arrives while the read is under
    // way then stays set, skips the wait and causes another read.
    for (;;) {
        *news = false;
        RedisReply r = co_await Eval(LOAD_SCRIPT, Args(PlayerKey(caller.user)), Args(caller.accountId));
        if (r.type == RedisReply::Type::Error && r.str.find("NOACCOUNT") != std::string::npos)
            co_return ErrorResponse(http::status::unauthorized, "this account no longer exists", v);
        if (r.IsError() || r.elements.empty()) co_return Unavailable(v);
        uint64_t version = 0;
        ParseUnsigned(r.elements[0].str, version);
        // With since at 7, a stored 8 is returned with all its values, while a stored 7 goes on to
        // wait.
        if (version > since)
            co_return SaveResponse(version, r, 1, v);
        while (!*news) {
            // Tested before each wait, because cancelling a timer that nobody is waiting on has no
            // effect; the flags keep what such a cancel would lose. Timeout and departure both end
            // with the version alone, without values.
            if ((gone && gone->gone) || std::chrono::steady_clock::now() >= deadline)
                co_return VersionResponse(version, v);
            wake->expires_at(deadline);
            boost::system::error_code ec;
            // A cancelled wait reports an error code, which is the normal wake-up here.
            // Redirecting it avoids an exception, and the loop conditions decide what happened.
            co_await wake->async_wait(asio::redirect_error(use_awaitable, ec));
        }
    }
}

}  // namespace cloud
