#include "engine/services/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Where a transfer's answer goes.
struct Sink {
    std::string received;
    bool tooLarge = false;
};
}  // namespace

struct CurlHttpClient::Transfer {
    uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;  // request body (curl reads it in place)
    Sink sink;
    HttpCallback done;
    char error[CURL_ERROR_SIZE] = {};
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

namespace {
size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->received.size() + n > HttpClient::MAX_BODY) {
        sink->tooLarge = true;
        return 0;  // aborts the transfer
    }
    sink->received.append(data, n);
    return n;
}

bool IsWebAddress(const std::string& url) {
    auto starts = [&](const char* p) {
        const size_t n = std::char_traits<char>::length(p);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

void RunCallback(const HttpCallback& cb, const HttpResponse& r) {
    try {
        if (cb) cb(r);
    } catch (const std::exception& e) {
        Log::Error(std::string("[Http] callback failed: ") + e.what());
    }
}
}  // namespace

CurlHttpClient::CurlHttpClient() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() {
    for (auto& [id, t] : transfers_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    transfers_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

uint64_t CurlHttpClient::Send(HttpRequest request, HttpCallback done) {
    const uint64_t id = nextId_++;
    auto refuse = [&](std::string why) {
        HttpResponse r;
        r.error = std::move(why);
        failed_.push_back({id, {std::move(r), std::move(done)}});
        return id;
    };
    if (!IsWebAddress(request.url)) return refuse(request.url.empty() ? "no address" : "not an http or https address");
    if (!multi_) return refuse("http is not available");

    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->easy = curl_easy_init();
    if (!t->easy) return refuse("http is not available");
    t->body = std::move(request.body);
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "TrinketTrio/0.1");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    const long ms = long(std::clamp(request.timeoutSeconds, 0.1f, 600.0f) * 1000.0f);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms);
    std::string method = request.method;
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (method == "POST" || method == "PUT" || method == "PATCH") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->body.size()));
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
        return refuse("unsupported method " + method);
    }
    for (auto& [name, value] : request.headers) {
        // Header names and values with line breaks would smuggle extra headers.
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            return refuse("bad header " + name);
        t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    }
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t->sink);
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) return refuse("http request could not start");
    t->done = std::move(done);
    transfers_[id] = std::move(t);
    return id;
}

void CurlHttpClient::Cancel(uint64_t id) {
    std::erase_if(failed_, [&](auto& f) { return f.first == id; });
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
    transfers_.erase(it);
}

void CurlHttpClient::Poll() {
    std::vector<std::pair<HttpResponse, HttpCallback>> ready;
    for (auto& f : failed_) ready.push_back(std::move(f.second));
    failed_.clear();

    if (multi_ && !transfers_.empty()) {
        int running = 0;
        curl_multi_perform(static_cast<CURLM*>(multi_), &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* e = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](auto& kv) { return kv.second->easy == e; });
            if (it == transfers_.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            transfers_.erase(it);
            curl_multi_remove_handle(static_cast<CURLM*>(multi_), e);

            HttpResponse r;
            long status = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
            r.status = status;
            if (t->sink.tooLarge) {
                r.error = "answer too large";
            } else if (code != CURLE_OK) {
                r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
                r.error = t->error[0] ? t->error : curl_easy_strerror(code);
            } else if (status >= 400) {
                r.error = "HTTP status " + std::to_string(status);
            }
            r.ok = r.error.empty();
            r.body = std::move(t->sink.received);
            ready.emplace_back(std::move(r), std::move(t->done));
        }
    }
    // Callbacks last: they may send new requests.
    for (auto& [r, cb] : ready) RunCallback(cb, r);
}

}  // namespace engine
