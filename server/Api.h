#pragma once
// The service's HTTP API: accounts, tokens, the player's save with compare-and-set versions and
// the long-polled change feed. Everything runs on the one event loop; password hashing runs on
// a small thread pool so it never stalls the loop.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/asio.hpp>
#include <boost/beast/http.hpp>

#include "server/Config.h"
#include "server/Metrics.h"
#include "server/Redis.h"

namespace cloud {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

Response JsonResponse(http::status status, const std::string& body, unsigned version = 11);
Response ErrorResponse(http::status status, const std::string& message, unsigned version = 11);

// Set by the connection when the client hangs up during a long poll.
struct ClientGone {
    bool gone = false;
    std::function<void()> onGone;
};

class Api {
public:
    Api(asio::any_io_executor ex, const Config& config, RedisClient& redis, RedisSubscriber& feed, Metrics& metrics,
        asio::thread_pool& hashPool);

    // gone (may be null) tells a long poll that nobody waits for its answer any more.
    asio::awaitable<Response> Handle(const Request& req, const std::string& peer, const std::shared_ptr<ClientGone>& gone);
    // The route name for the metrics.
    static std::string RouteName(const Request& req);

private:
    struct Caller {
        std::string user, accountId;
    };
    enum class AuthResult { Ok, Refused, Unavailable };

    asio::awaitable<Response> Register(const Request& req);
    asio::awaitable<Response> Login(const Request& req, const std::string& address);
    asio::awaitable<Response> Logout(const Request& req);
    asio::awaitable<Response> GetSave(const Request& req);
    asio::awaitable<Response> PutSave(const Request& req);
    asio::awaitable<Response> Changes(const Request& req, const std::string& query, const std::shared_ptr<ClientGone>& gone);
    asio::awaitable<Response> Health();

    asio::awaitable<AuthResult> Authenticate(const Request& req, Caller& caller, std::string& tokenKey);
    asio::awaitable<Response> IssueToken(const std::string& user, const std::string& accountId, unsigned version);
    asio::awaitable<std::string> Hash(std::string password);
    asio::awaitable<bool> Verify(std::string hash, std::string password);
    asio::awaitable<RedisReply> Eval(const char* script, std::vector<std::string> keys, std::vector<std::string> args);

    asio::any_io_executor ex;
    const Config& config;
    RedisClient& redis;
    RedisSubscriber& feed;
    Metrics& metrics;
    asio::thread_pool& hashPool;
    std::string dummyHash;  // verified against for unknown users, so both answers take as long
    std::map<std::string, int> pollsPerPlayer;
    uint64_t nextPollId = 1;
};

}  // namespace cloud
