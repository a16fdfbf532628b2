/*
 * Queues callbacks under rising ids and answers them with an error on the next Poll.
 */
#include "engine/services/AbsentHttpClient.h"

#include "engine/core/Log.h"

namespace engine {

uint64_t AbsentHttpClient::Send(HttpRequest, HttpCallback done) {
    const uint64_t id = nextId_++;
    queued_[id] = std::move(done);
    return id;
}

void AbsentHttpClient::Poll() {
    // Emptied first, so a request sent from a callback waits for the next Poll instead of changing
    // the map being walked.
    auto due = std::move(queued_);
    queued_.clear();
    HttpResponse r;
    r.error = "no network";
    for (auto& [id, cb] : due) {
        try {
            if (cb) cb(r);
        } catch (const std::exception& e) {
            Log::Error(std::string("[Http] callback failed: ") + e.what());
        }
    }
}

}  // namespace engine
