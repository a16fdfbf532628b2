#pragma once
// HTTP requests that never block the frame: Send starts a request and returns at once; Poll,
// called once per frame on the main thread (Services does it), runs the callbacks of the requests
// that finished. Implementations: CurlHttpClient (libcurl), AbsentHttpClient (no network: every
// request fails), ScriptedHttpClient (answers from a function, for tests). Addresses follow the
// rules of WebAddress: plain http only to this machine.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // 0: the settings' time-outs (connect 5 s, whole request 10 s unless set).
    float timeoutSeconds = 0;
    float connectTimeoutSeconds = 0;
};

struct HttpResponse {
    bool ok = false;        // connected and got a status below 400
    long status = 0;        // 0 when no answer came
    std::string body;
    std::string error;      // why it failed, empty when ok
    bool timedOut = false;
};

using HttpCallback = std::function<void(const HttpResponse&)>;

// What a routine waits on, kept in a named local (g++ 12 mishandles a capturing lambda inside a
// temporary awaitable): `const WaitUntil answered{[op] { return op->isDone; }}; co_await answered;`
struct HttpOperation {
    bool isDone = false;
    HttpResponse response;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Returns an id for Cancel, never 0. The callback runs exactly once from Poll (never from
    // inside Send), unless the request is cancelled.
    virtual uint64_t Send(HttpRequest request, HttpCallback done) = 0;
    virtual void Cancel(uint64_t id) = 0;
    virtual void Poll() = 0;
    virtual size_t PendingCount() const = 0;
    virtual bool IsAbsent() const { return false; }

    uint64_t Get(const std::string& url, float timeoutSeconds, HttpCallback done);
    uint64_t Post(const std::string& url, std::string body, const std::string& contentType, float timeoutSeconds,
                  HttpCallback done);
    std::shared_ptr<HttpOperation> Fetch(HttpRequest request);

    // Largest answer kept; longer bodies fail the request.
    static constexpr size_t MAX_BODY = 4u << 20;
};

}  // namespace engine
