/*
 * Accepts connections on one listening socket and runs a coroutine for each, over plain TCP or
 * TLS, both ending in the same request loop. That loop reads a head, then a body, hands the
 * request to the Api and writes the answer, repeating while the connection is kept alive. The
 * stream's single expiry timer is set again before each phase, so a new phase must set its own.
 * The open-connection count in the metrics doubles as the accept limit.
 */
#include "server/HttpServer.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "engine/core/Log.h"

namespace cloud {

namespace beast = boost::beast;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

HttpServer::HttpServer(asio::any_io_executor ex, const Config& config, Api& api, Metrics& metrics)
    : ex(ex), config(config), api(api), metrics(metrics), acceptor(ex) {}

// The certificate is loaded before the socket is opened, so a bad file fails without the port ever
// being taken.
bool HttpServer::Start(std::string& error) {
    try {
        if (config.Tls()) {
            tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
            tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                             asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                             asio::ssl::context::single_dh_use);
            tls->use_certificate_chain_file(config.tlsCert);
            tls->use_private_key_file(config.tlsKey, asio::ssl::context::pem);
        }
    } catch (const boost::system::system_error& e) {
        error = "cannot load the TLS certificate or key: " + e.code().message();
        return false;
    }
    try {
        tcp::endpoint ep(asio::ip::make_address(config.listen), static_cast<unsigned short>(config.port));
        acceptor.open(ep.protocol());
        // Lets a restarted service bind again while connections of the previous run linger in
        // TIME_WAIT.
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(ep);
        acceptor.listen(asio::socket_base::max_listen_connections);
        // Read back from the socket because with a configured port of 0 the system picks the
        // number.
        port = acceptor.local_endpoint().port();
    } catch (const boost::system::system_error& e) {
        error = "cannot listen on " + config.listen + ":" + std::to_string(config.port) + ": " + e.code().message();
        return false;
    }
    asio::co_spawn(ex, AcceptLoop(), asio::detached);
    return true;
}

// Closing the acceptor aborts the waiting accept, which ends AcceptLoop. Connections already being
// served are not touched.
void HttpServer::Stop() {
    boost::system::error_code ignored;
    acceptor.close(ignored);
}

asio::awaitable<void> HttpServer::AcceptLoop() {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(use_awaitable));
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            // Out of descriptors and the like: wait a moment rather than spin.
            engine::Log::Warning("[Cloud] accept failed: " + ec.message());
            asio::steady_timer t(ex, std::chrono::milliseconds(100));
            co_await t.async_wait(use_awaitable);
            continue;
        }
        // The limit is applied after accepting, so a client over it sees its connection close
        // without an HTTP answer.
        if (metrics.OpenConnections() >= config.maxConnections) {
            metrics.ConnectionRefused();
            boost::system::error_code ignored;
            socket.close(ignored);
            continue;
        }
        boost::system::error_code pec;
        // The client may have left already, in which case there is no remote endpoint and the peer
        // is called "unknown".
        auto remote = socket.remote_endpoint(pec);
        std::string peer = pec ? std::string("unknown") : remote.address().to_string();
        socket.set_option(tcp::no_delay(true), pec);
        if (tls) asio::co_spawn(ex, ServeTls(std::move(socket), std::move(peer)), asio::detached);
        else asio::co_spawn(ex, ServePlain(std::move(socket), std::move(peer)), asio::detached);
    }
}

namespace {
// Ties the count to the coroutine's lifetime, so each way out, a failed handshake included, gives
// the slot back to the accept limit.
struct ConnectionCount {
    Metrics& m;
    explicit ConnectionCount(Metrics& m) : m(m) { m.ConnectionOpened(); }
    ~ConnectionCount() { m.ConnectionClosed(); }
};
}  // namespace

asio::awaitable<void> HttpServer::ServePlain(tcp::socket socket, std::string peer) {
    ConnectionCount count(metrics);
    beast::tcp_stream stream(std::move(socket));
    co_await Serve(stream, std::move(peer));
    boost::system::error_code ignored;
    // Sends the end of stream after the last answer; an error here no longer matters, as the
    // socket is about to be destroyed.
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> HttpServer::ServeTls(tcp::socket socket, std::string peer) {
    ConnectionCount count(metrics);
    beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls);
    // The handshake gets the header time-out, so a client that connects and stays silent cannot
    // hold the slot for long.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(config.headerTimeoutSeconds));
    auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, asio::as_tuple(use_awaitable));
    if (ec) co_return;
    co_await Serve(stream, std::move(peer));
    // The closing handshake needs the client's cooperation, so it is given two seconds at most.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(2));
    co_await stream.async_shutdown(asio::as_tuple(use_awaitable));
}

template <class Stream>
asio::awaitable<void> HttpServer::Serve(Stream& stream, std::string peer) {
    // Lives outside the loop because a read may also fetch the start of the next request, which
    // has to be there for the next round.
    beast::flat_buffer buffer;
    auto& lowest = beast::get_lowest_layer(stream);
    for (;;) {
        // A parser handles one message, so each request gets a fresh one. The request handed to
        // the Api is a reference into it and stays valid until the round ends.
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(config.maxHeaderBytes));
        parser.body_limit(config.maxBodyBytes);
        // One deadline for the whole head: a client dribbling bytes is cut off all the same.
        lowest.expires_after(std::chrono::seconds(config.headerTimeoutSeconds));
        auto [hec, hn] = co_await http::async_read_header(stream, buffer, parser, asio::as_tuple(use_awaitable));
        // Taken after the head has arrived, so idle time between requests on a kept connection is
        // not counted in the duration.
        const auto started = std::chrono::steady_clock::now();
        std::optional<Response> early;
        // No request was completed and there is nobody to answer, so the connection just ends.
        // Idle kept-alive connections leave this way too, at the header time-out.
        if (hec == http::error::end_of_stream || hec == beast::error::timeout || hec == asio::error::connection_reset ||
            hec == asio::error::eof || hec == asio::error::operation_aborted)
            co_return;
        if (hec == http::error::header_limit) early = ErrorResponse(http::status::request_header_fields_too_large, "request head too large");
        else if (hec == http::error::body_limit) early = ErrorResponse(http::status::payload_too_large, "body larger than 64 KiB");
        else if (hec) early = ErrorResponse(http::status::bad_request, "malformed request");
        if (!early) {
            // Such a client holds its body back until it is told to go on, so the interim answer
            // has to precede the body read.
            if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
                http::response<http::empty_body> cont{http::status::continue_, 11};
                lowest.expires_after(std::chrono::seconds(config.bodyTimeoutSeconds));
                auto [cec, cn] = co_await http::async_write(stream, cont, asio::as_tuple(use_awaitable));
                if (cec) co_return;
            }
            lowest.expires_after(std::chrono::seconds(config.bodyTimeoutSeconds));
            auto [bec, bn] = co_await http::async_read(stream, buffer, parser, asio::as_tuple(use_awaitable));
            if (bec == http::error::body_limit) early = ErrorResponse(http::status::payload_too_large, "body larger than 64 KiB");
            else if (bec) co_return;  // a time-out has closed the socket already
        }
        Response res;
        bool keepAlive = false;
        std::string route = "other";
        if (early) {
            res = std::move(*early);
            // The rest of the refused request may still be unread, and it would be taken for the
            // next request if the connection were reused.
            res.keep_alive(false);
        } else {
            const Request& req = parser.get();
            route = Api::RouteName(req);
            keepAlive = req.keep_alive();
            // Long polls hold the connection by design; their own time-out bounds them.
            lowest.expires_never();
            std::shared_ptr<ClientGone> gone;
            if (route == "changes") {
                // A client that hangs up mid-poll frees its poll at once, not at the time-out.
                gone = std::make_shared<ClientGone>();
                auto& socket = lowest.socket();
                socket.async_wait(tcp::socket::wait_read, [gone, &socket](const boost::system::error_code& ec) {
                    if (ec) return;
                    char c;
                    // Peeking leaves the byte in place for the next read. A result of 0 means the
                    // client closed its side; a waiting byte means it is still there, and the
                    // watch then ends.
                    const ssize_t n = ::recv(socket.native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                        gone->gone = true;
                        if (gone->onGone) gone->onGone();
                    }
                });
            }
            res = co_await api.Handle(req, peer, gone);
            // The poll is answered, so the watch is cancelled before the socket is used again; its
            // handler then sees an error and returns.
            if (gone) {
                boost::system::error_code ignored;
                lowest.socket().cancel(ignored);
            }
            res.version(req.version());
            res.keep_alive(keepAlive);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        metrics.Request(route, res.result_int(), seconds);
        // Replaces the expires_never set for the handler; without it a client that stops reading
        // would block the write for good.
        lowest.expires_after(std::chrono::seconds(config.bodyTimeoutSeconds));
        auto [wec, wn] = co_await http::async_write(stream, res, asio::as_tuple(use_awaitable));
        if (wec || !keepAlive) co_return;
    }
}

}  // namespace cloud
