#pragma once
// Accepts connections and serves HTTP/1.1 (over TLS when a certificate is configured). Each
// connection is a coroutine on the event loop: a slow or silent client costs a socket and a
// little memory, never a thread. Request heads and bodies have size limits and deadlines.
#include <memory>
#include <string>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include "server/Api.h"
#include "server/Config.h"
#include "server/Metrics.h"

namespace cloud {

class HttpServer {
public:
    HttpServer(asio::any_io_executor ex, const Config& config, Api& api, Metrics& metrics);
    // Loads the certificate (if any) and binds; false with a message when it cannot.
    bool Start(std::string& error);
    unsigned short Port() const { return port; }
    void Stop();

private:
    asio::awaitable<void> AcceptLoop();
    template <class Stream>
    asio::awaitable<void> Serve(Stream& stream, std::string peer);
    asio::awaitable<void> ServePlain(asio::ip::tcp::socket socket, std::string peer);
    asio::awaitable<void> ServeTls(asio::ip::tcp::socket socket, std::string peer);

    asio::any_io_executor ex;
    const Config& config;
    Api& api;
    Metrics& metrics;
    asio::ip::tcp::acceptor acceptor;
    std::unique_ptr<asio::ssl::context> tls;
    unsigned short port = 0;
};

}  // namespace cloud
