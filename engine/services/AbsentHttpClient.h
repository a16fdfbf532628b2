#pragma once
// The HTTP client when the game runs without network: every request fails on the next Poll with
// "no network", so callers take their offline path.
#include <map>

#include "engine/services/HttpClient.h"

namespace engine {

class AbsentHttpClient : public HttpClient {
public:
    uint64_t Send(HttpRequest request, HttpCallback done) override;
    void Cancel(uint64_t id) override { queued_.erase(id); }
    void Poll() override;
    size_t PendingCount() const override { return queued_.size(); }
    bool IsAbsent() const override { return true; }

private:
    std::map<uint64_t, HttpCallback> queued_;
    uint64_t nextId_ = 1;
};

}  // namespace engine
