/*
 * Runs many HTTP transfers side by side on one libcurl multi handle without waiting for the
 * network. Send gives each request an id and files it in transfers_ when it starts or in failed_
 * when it cannot. Poll advances the transfers, gathers finished and refused requests in a local
 * list and only then calls back. No lock guards these containers, so all calls belong on one
 * thread.
 */
#include "engine/services/CurlHttpClient.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/services/CurlLibrary.h"
#include "engine/services/CurlRequest.h"

namespace engine {

namespace {
void RunCallback(const HttpCallback& cb, const HttpResponse& r) {
    try {
        if (cb) cb(r);
    } catch (const std::exception& e) {
        Log::Error(std::string("[Http] callback failed: ") + e.what());
    }
}
}  // namespace

// libcurl is opened with the first request, not here: a client made for a run that never sends
// costs nothing.
CurlHttpClient::CurlHttpClient() = default;

CurlHttpClient::~CurlHttpClient() {
    // Each easy handle must leave the multi handle before its CurlRequest frees it. Callbacks
    // still pending are dropped, not called.
    for (auto& [id, t] : transfers_) curl::multi_remove_handle(static_cast<CURLM*>(multi_), t.request->easy());
    transfers_.clear();
    if (multi_) curl::multi_cleanup(static_cast<CURLM*>(multi_));
}

uint64_t CurlHttpClient::Send(HttpRequest request, HttpCallback done) {
    const uint64_t id = nextId_++;
    // A refusal gets an id like any other request, so the caller can still cancel it, and its
    // callback waits for Poll.
    auto refuse = [&](std::string why) {
        HttpResponse r;
        r.error = std::move(why);
        failed_.push_back({id, {std::move(r), std::move(done)}});
        return id;
    };
    auto t = std::make_unique<CurlRequest>(std::move(request));
    if (!t->refused().empty()) return refuse(t->refused());
    if (!multi_) multi_ = curl::multi_init();
    if (!multi_) return refuse("http is not available");
    if (curl::multi_add_handle(static_cast<CURLM*>(multi_), t->easy()) != CURLM_OK) return refuse("http request could not start");
    transfers_[id] = Transfer{std::move(t), std::move(done)};
    return id;
}

void CurlHttpClient::Cancel(uint64_t id) {
    std::erase_if(failed_, [&](auto& f) { return f.first == id; });
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    curl::multi_remove_handle(static_cast<CURLM*>(multi_), it->second.request->easy());
    transfers_.erase(it);
}

void CurlHttpClient::Poll() {
    std::vector<std::pair<HttpResponse, HttpCallback>> ready;
    for (auto& f : failed_) ready.push_back(std::move(f.second));
    failed_.clear();

    if (multi_ && !transfers_.empty()) {
        int running = 0;
        curl::multi_perform(static_cast<CURLM*>(multi_), &running);
        int left = 0;
        while (CURLMsg* msg = curl::multi_info_read(static_cast<CURLM*>(multi_), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Handle and result are copied now because msg does not outlive
            // curl_multi_remove_handle.
            CURL* e = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](auto& kv) { return kv.second.request->easy() == e; });
            if (it == transfers_.end()) continue;
            // Moved out before the erase, so the request lives until Finish has read its status
            // and body.
            Transfer t = std::move(it->second);
            transfers_.erase(it);
            curl::multi_remove_handle(static_cast<CURLM*>(multi_), e);
            ready.emplace_back(t.request->Finish(int(code)), std::move(t.done));
        }
    }
    // Callbacks last: they may send new requests.
    for (auto& [r, cb] : ready) RunCallback(cb, r);
}

}  // namespace engine
