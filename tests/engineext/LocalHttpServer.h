/*
 * Serves canned HTTP answers to the client tests. The constructor binds and listens before it
 * starts Loop on a thread, so once port is non-zero a test can connect straight away. Loop accepts
 * connections and gives each to a detached thread running Serve, which reads one request, picks
 * the answer by path, sends it and closes. A slow answer therefore does not hold up other
 * requests.
 */
#pragma once
// A tiny HTTP server on a loopback port for the client tests, run on its own thread:
//   /ok -> 200 "hello", /missing -> 404, /slow -> answers after 2 s, /echo -> 200 with the body
//   received, /big -> 200 with a body larger than the client accepts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {

class LocalHttpServer {
public:
    LocalHttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The port stays zero here, so the system picks a free one and getsockname reads it back.
        // A failed bind or listen leaves the member port at 0 and starts no thread.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~LocalHttpServer() {
        // The flag comes before the join, since Loop looks at it each time its 50 ms poll returns.
        // The socket is closed last because Loop uses it until then.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    int port = 0;
    std::atomic<int> requests{0};

private:
    void Loop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::thread([this, c] { Serve(c); }).detach();
        }
    }
    void Serve(int c) {
        std::string in;
        char buf[4096];
        size_t need = std::string::npos;
        while (true) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, size_t(n));
            size_t head = in.find("\r\n\r\n");
            if (head == std::string::npos) continue;
            // Worked out once the blank line has arrived: with a body of 7 bytes, reading goes on
            // up to head + 4 + 7. A Content-Length found beyond head belongs to the body and is
            // ignored.
            if (need == std::string::npos) {
                size_t len = 0;
                size_t cl = in.find("Content-Length: ");
                if (cl != std::string::npos && cl < head) len = std::stoul(in.substr(cl + 16));
                need = head + 4 + len;
            }
            if (in.size() >= need) break;
        }
        ++requests;
        const size_t sp = in.find(' '), sp2 = in.find(' ', sp + 1);
        const std::string path = sp == std::string::npos ? "" : in.substr(sp + 1, sp2 - sp - 1);
        const size_t head = in.find("\r\n\r\n");
        const std::string body = head == std::string::npos ? "" : in.substr(head + 4);
        std::string status = "200 OK", out = "hello";
        if (path == "/missing") status = "404 Not Found", out = "no";
        else if (path == "/echo") out = body;
        else if (path == "/big") out.assign(5u << 20, 'x');
        else if (path == "/slow") std::this_thread::sleep_for(std::chrono::seconds(2));
        std::string resp = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(out.size()) +
                           "\r\nConnection: close\r\n\r\n" + out;
        for (size_t sent = 0; sent < resp.size();) {
            // send may take just part of a large answer, hence the loop. MSG_NOSIGNAL turns a
            // write to a connection the client has closed into an error instead of a signal that
            // would end the process.
            ssize_t n = ::send(c, resp.data() + sent, resp.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        ::close(c);
    }
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace enginetest
