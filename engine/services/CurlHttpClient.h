#pragma once
// HTTP through a libcurl multi handle: transfers advance inside Poll, which never waits. The
// transfers themselves are set up by CurlRequest (protocols, TLS, time-outs, size cap).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/HttpClient.h"

namespace engine {

class CurlRequest;

class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    uint64_t Send(HttpRequest request, HttpCallback done) override;
    void Cancel(uint64_t id) override;
    void Poll() override;
    size_t PendingCount() const override { return transfers_.size() + failed_.size(); }

private:
    struct Transfer {
        std::unique_ptr<CurlRequest> request;
        HttpCallback done;
    };
    void* multi_ = nullptr;  // CURLM
    std::map<uint64_t, Transfer> transfers_;
    // Requests refused before they started; they fail on the next Poll.
    std::vector<std::pair<uint64_t, std::pair<HttpResponse, HttpCallback>>> failed_;
    uint64_t nextId_ = 1;
};

}  // namespace engine
