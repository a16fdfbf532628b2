#pragma once
// An HTTP client that answers from a function: for tests and the headless driver. Answers are
// delivered on the next Poll, as a real client would, and every request is kept for inspection.
#include <functional>
#include <map>
#include <vector>

#include "engine/services/HttpClient.h"

namespace engine {

class ScriptedHttpClient : public HttpClient {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    explicit ScriptedHttpClient(Handler handler = {}) : handler(std::move(handler)) {}

    Handler handler;  // unset: every request fails with "no handler"
    std::vector<HttpRequest> requests;

    uint64_t Send(HttpRequest request, HttpCallback done) override;
    void Cancel(uint64_t id) override { queued_.erase(id); }
    void Poll() override;
    size_t PendingCount() const override { return queued_.size(); }

private:
    std::map<uint64_t, std::pair<HttpRequest, HttpCallback>> queued_;
    uint64_t nextId_ = 1;
};

}  // namespace engine
