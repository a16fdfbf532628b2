/*
 * Queues a request in Send and answers it from the handler on the next Poll, so callbacks run
 * there and not inside Send.
 */
#include "engine/services/ScriptedHttpClient.h"

#include "engine/core/Log.h"

namespace engine {

uint64_t ScriptedHttpClient::Send(HttpRequest request, HttpCallback done) {
    const uint64_t id = nextId_++;
    requests.push_back(request);
    queued_[id] = {std::move(request), std::move(done)};
    return id;
}

void ScriptedHttpClient::Poll() {
    // Emptied before the loop: a request sent from a callback waits for the next Poll.
    auto due = std::move(queued_);
    queued_.clear();
    for (auto& [id, item] : due) {
        HttpResponse r;
        if (handler) r = handler(item.first);
        else r.error = "no handler";
        try {
            if (item.second) item.second(r);
        } catch (const std::exception& e) {
            Log::Error(std::string("[Http] callback failed: ") + e.what());
        }
    }
}

}  // namespace engine
