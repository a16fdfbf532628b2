/*
 * Builds the common request shapes on top of the virtual Send, so each client implementation gets
 * them without further code.
 */
#include "engine/services/HttpClient.h"

namespace engine {

uint64_t HttpClient::Get(const std::string& url, float timeoutSeconds, HttpCallback done) {
    HttpRequest r;
    r.url = url;
    r.timeoutSeconds = timeoutSeconds;
    return Send(std::move(r), std::move(done));
}

uint64_t HttpClient::Post(const std::string& url, std::string body, const std::string& contentType, float timeoutSeconds,
                          HttpCallback done) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = std::move(body);
    if (!contentType.empty()) r.headers.emplace_back("Content-Type", contentType);
    r.timeoutSeconds = timeoutSeconds;
    return Send(std::move(r), std::move(done));
}

std::shared_ptr<HttpOperation> HttpClient::Fetch(HttpRequest request) {
    auto op = std::make_shared<HttpOperation>();
    // The lambda shares ownership of op, so the caller may drop its pointer before the answer
    // comes. response is filled before isDone is set, so whoever sees isDone finds the answer
    // complete.
    Send(std::move(request), [op](const HttpResponse& r) {
        op->response = r;
        op->isDone = true;
    });
    return op;
}

}  // namespace engine
