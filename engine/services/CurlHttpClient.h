#pragma once
// HTTP through a libcurl multi handle: transfers advance inside Poll, which never waits. Only
// http and https addresses are fetched (also after redirects).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/HttpClient.h"

namespace engine {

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
    struct Transfer;
    void* multi_ = nullptr;  // CURLM
    std::map<uint64_t, std::unique_ptr<Transfer>> transfers_;
    // Requests refused before they started; they fail on the next Poll.
    std::vector<std::pair<uint64_t, std::pair<HttpResponse, HttpCallback>>> failed_;
    uint64_t nextId_ = 1;
};

}  // namespace engine
