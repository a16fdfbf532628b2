/*
 * Turns one HttpRequest into a configured libcurl easy handle and its outcome into an
 * HttpResponse. The constructor either leaves a ready handle or sets refused_, which callers must
 * test before they use easy(). The handle then runs on a multi handle, the caller's or the one
 * Perform creates, while OnData fills sink_. Finish comes last and combines status, sink and
 * libcurl's result. libcurl holds pointers into this object, so it must stay in place until the
 * transfer ends.
 */
#include "engine/services/CurlRequest.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/services/CurlLibrary.h"
#include "engine/services/Settings.h"
#include "engine/services/WebAddress.h"

namespace engine {

namespace {
// Falls back unless the whole text is a number above zero: "10s", "0" and "nan" all give the
// fallback, while "900" is cut to 600.
float SecondsSetting(const char* key, float fallback) {
    const std::string v = Settings::Get(key);
    if (v.empty()) return fallback;
    char* end = nullptr;
    const float s = std::strtof(v.c_str(), &end);
    if (end == v.c_str() || *end != '\0' || !(s > 0)) return fallback;
    return std::min(s, 600.0f);
}
}  // namespace

float CurlRequest::DefaultConnectTimeout() { return SecondsSetting(Settings::HTTP_CONNECT_TIMEOUT, 5.0f); }
float CurlRequest::DefaultTimeout() { return SecondsSetting(Settings::HTTP_TIMEOUT, 10.0f); }

namespace {
// Runs for each piece of the body, so the cap is tested against the running total: exactly 4194304
// bytes pass, one more fails. Returning fewer bytes than were offered is how libcurl is told to
// stop.
size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<CurlRequest::Sink*>(user);
    const size_t n = size * count;
    if (sink->received.size() + n > HttpClient::MAX_BODY) {
        sink->tooLarge = true;
        return 0;  // aborts the transfer
    }
    sink->received.append(data, n);
    return n;
}

}  // namespace

// Checks run before easy_init, so a refused request has no easy handle. Loading the library comes
// first because every curl:: pointer is null until then.
CurlRequest::CurlRequest(HttpRequest request) : request_(std::move(request)) {
    if (const std::string& why = curl::Load(); !why.empty()) {
        refused_ = "http is not available: " + why;
        return;
    }
    if (std::string why = WebAddress::Check(request_.url); !why.empty()) {
        refused_ = why;
        return;
    }
    std::string method = request_.method;
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    const bool withBody = method == "POST" || method == "PUT" || method == "PATCH";
    if (!withBody && method != "GET" && method != "HEAD") {
        refused_ = "unsupported method " + method;
        return;
    }
    for (auto& [name, value] : request_.headers) {
        // Header names and values with line breaks would smuggle extra headers.
        if (name.empty() || name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
            refused_ = "bad header " + name;
            return;
        }
        // curl_slist_append copies the text, so the temporary string may go; the list itself must
        // outlast the transfer.
        headers_ = curl::slist_append(headers_, (name + ": " + value).c_str());
    }
    easy_ = curl::easy_init();
    if (!easy_) {
        refused_ = "http is not available";
        return;
    }
    CURL* e = easy_;
    curl::easy_setopt(e, CURLOPT_URL, request_.url.c_str());
    curl::easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves TLS for plain http.
    curl::easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl::easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl::easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl::easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl::easy_setopt(e, CURLOPT_USERAGENT, "TrinketTrio/0.1");
    curl::easy_setopt(e, CURLOPT_ERRORBUFFER, error_);
    curl::easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl::easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const std::string ca = Settings::Get(Settings::TLS_CA_FILE); !ca.empty()) curl::easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
    const float total = request_.timeoutSeconds > 0 ? request_.timeoutSeconds : DefaultTimeout();
    const float connect = request_.connectTimeoutSeconds > 0 ? request_.connectTimeoutSeconds : DefaultConnectTimeout();
    curl::easy_setopt(e, CURLOPT_TIMEOUT_MS, long(std::clamp(total, 0.1f, 600.0f) * 1000.0f));
    // Connecting never gets longer than the whole request: with a total of 2 s and a connect limit
    // of 5 s, this sets 2000 ms.
    curl::easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(std::clamp(std::min(connect, total), 0.1f, 600.0f) * 1000.0f));
    if (withBody) {
        curl::easy_setopt(e, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so request_.body must not change while the
        // transfer runs. The explicit size lets a body hold zero bytes.
        curl::easy_setopt(e, CURLOPT_POSTFIELDS, request_.body.data());
        curl::easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request_.body.size()));
        // CURLOPT_POST makes libcurl send the body; PUT and PATCH then only replace the method's
        // name.
        if (method != "POST") curl::easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "HEAD") {
        curl::easy_setopt(e, CURLOPT_NOBODY, 1L);
    }
    if (headers_) curl::easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
    curl::easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnData);
    curl::easy_setopt(e, CURLOPT_WRITEDATA, &sink_);
}

CurlRequest::~CurlRequest() {
    if (easy_) curl::easy_cleanup(easy_);
    if (headers_) curl::slist_free_all(headers_);
}

// Call it once per transfer, since it moves the received body out. A failed request keeps its body
// too, so an explanation sent with a 404 reaches the caller.
HttpResponse CurlRequest::Finish(int codeValue) {
    const auto code = CURLcode(codeValue);
    HttpResponse r;
    long status = 0;
    curl::easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    // Tested first because stopping in OnData also makes libcurl report a write error, which would
    // hide the real reason.
    if (sink_.tooLarge) {
        r.error = "answer too large";
    } else if (code != CURLE_OK) {
        r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        // The buffer often has more detail than the generic text, but libcurl may leave it empty.
        r.error = error_[0] ? error_ : curl::easy_strerror(code);
    } else if (status >= 400) {
        r.error = "HTTP status " + std::to_string(status);
    }
    r.ok = r.error.empty();
    r.body = std::move(sink_.received);
    return r;
}

HttpResponse CurlRequest::Perform(HttpRequest request, const std::atomic<bool>* cancel) {
    CurlRequest t(std::move(request));
    HttpResponse r;
    if (!t.refused().empty()) {
        r.error = t.refused();
        return r;
    }
    // A multi handle of its own, so that a cancel ends the wait within a tenth of a second.
    CURLM* m = curl::multi_init();
    if (!m || curl::multi_add_handle(m, t.easy_) != CURLM_OK) {
        if (m) curl::multi_cleanup(m);
        r.error = "http request could not start";
        return r;
    }
    int result = CURLE_OK;
    bool done = false, cancelled = false;
    while (!done) {
        int running = 0, left = 0;
        curl::multi_perform(m, &running);
        while (CURLMsg* msg = curl::multi_info_read(m, &left))
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        if (done) break;
        // Looked at only after the finished check, so an answer that has already arrived wins over
        // a cancel.
        if (cancel && cancel->load()) {
            cancelled = true;
            break;
        }
        // Sleeps until there is network activity or 100 ms have passed, which keeps the loop from
        // spinning.
        curl::multi_poll(m, nullptr, 0, 100, nullptr);
    }
    // The handle is detached here because t frees it on return, after the multi handle is gone.
    curl::multi_remove_handle(m, t.easy_);
    curl::multi_cleanup(m);
    if (cancelled) {
        r.error = "cancelled";
        return r;
    }
    return t.Finish(result);
}

}  // namespace engine
