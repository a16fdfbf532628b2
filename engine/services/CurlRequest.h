#pragma once
// One libcurl transfer set up with the game's rules (see WebAddress): the protocols, TLS
// verification with the configured CA file, the time-outs from the settings, and a cap on the
// answer's size. Used by the polled client on the main thread and by the cloud store's workers,
// which block on Perform.
#include <atomic>
#include <string>

#include "engine/services/HttpClient.h"

typedef void CURL;
struct curl_slist;

namespace engine {

class CurlRequest {
public:
    explicit CurlRequest(HttpRequest request);
    ~CurlRequest();
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    // "" when the transfer is ready to run, else why the request is refused.
    const std::string& refused() const { return refused_; }
    CURL* easy() const { return easy_; }
    // The answer once libcurl reports the transfer done with `code` (a CURLcode).
    HttpResponse Finish(int code);

    // Runs the request on this thread. `cancel`, when set, ends it early (as a failure).
    static HttpResponse Perform(HttpRequest request, const std::atomic<bool>* cancel = nullptr);

    // The time-outs used when a request leaves them at 0: "http_connect_timeout" (5 s) and
    // "http_timeout" (10 s).
    static float DefaultConnectTimeout();
    static float DefaultTimeout();

private:
    HttpRequest request_;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
public:
    // Where libcurl's callbacks write.
    struct Sink {
        std::string received;
        bool tooLarge = false;
    };

private:
    Sink sink_;
    std::string refused_;
    char error_[256] = {};
};

}  // namespace engine
