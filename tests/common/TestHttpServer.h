/*
 * Turns a handler function into a loopback endpoint that a client can reach through Url, counting
 * the complete requests it gets. An accept thread hands each connection to a detached thread,
 * which reads one request, runs the handler and sends its reply. These threads, waiting handlers
 * and Stop share the stop flag, the mutex and the condition variable; Stop uses them to wake the
 * waiters, then waits until no connection is open. Handlers can run on several threads at once,
 * without the mutex held, so they must guard the state they share.
 */
#pragma once
// A small HTTP/1.1 server on a free loopback port for tests, one thread per connection, every
// answer closing its connection. The handler may block (a long poll) until Stop.
// Also a loopback port that nobody listens on, for the refused-connection cases.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The system picks a free port and it is let go at once.
inline int UnusedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // The port stays zero from the initialiser, which makes bind pick one; getsockname then reads
    // the choice back in network byte order.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

struct TestRequest {
    std::string method, path, query, body;
    std::map<std::string, std::string> headers;  // names in lower case
    // The name must be given in lower case. A missing header and one with an empty value both give
    // an empty string.
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct TestReply {
    int status = 200;
    std::string body;
    bool hang = false;  // accept the request and never answer
};

class TestHttpServer {
public:
    using Handler = std::function<TestReply(const TestRequest&)>;

    explicit TestHttpServer(Handler handler) : handler_(std::move(handler)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // If this fails, port stays 0 and no accept thread starts, which is why Stop checks
        // joinable.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        accept_ = std::thread([this] { Loop(); });
    }
    ~TestHttpServer() { Stop(); }

    // Ends every connection, also the hanging ones; the handler's waits should watch stopping().
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            stop_ = true;
        }
        cv.notify_all();
        // Joining first means no further connection can be counted, so open_ can only fall during
        // the wait below. A handler must not call Stop, as its own connection would keep the count
        // above zero.
        if (accept_.joinable()) accept_.join();
        std::unique_lock lock(mutex_);
        cv.wait(lock, [&] { return open_ == 0; });
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool stopping() const { return stop_; }
    std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    int port = 0;
    std::atomic<int> requests{0};
    // For handlers that wait (with `mutex()` held) for a change or for Stop.
    std::condition_variable cv;
    std::mutex& mutex() { return mutex_; }

private:
    void Loop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms timeout lets the loop notice stop_ even when no client connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            {
                std::lock_guard lock(mutex_);
                // Counted before the thread starts, so Stop cannot miss a connection whose thread
                // has yet to run.
                ++open_;
            }
            std::thread([this, c] {
                Serve(c);
                ::close(c);
                // Held through the notify, so Stop cannot return, and the server be destroyed,
                // while this thread still uses cv.
                std::lock_guard lock(mutex_);
                --open_;
                cv.notify_all();
            }).detach();
        }
    }
    static std::string Lower(std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        return s;
    }
    void Serve(int c) {
        std::string in;
        char buf[8192];
        size_t need = std::string::npos, head = std::string::npos;
        while (!stop_) {
            pollfd p{c, POLLIN, 0};
            const int ready = ::poll(&p, 1, 50);
            if (ready < 0) return;
            if (ready == 0) continue;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, size_t(n));
            if (head == std::string::npos) head = in.find("\r\n\r\n");
            if (head == std::string::npos) continue;
            if (need == std::string::npos) {
                size_t len = 0;
                const std::string lower = Lower(in.substr(0, head));
                if (size_t cl = lower.find("content-length:"); cl != std::string::npos) len = std::stoul(lower.substr(cl + 15));
                // The body starts 4 bytes after head, past the blank line: with head at 60 and a
                // length of 5, reading goes on until 69 bytes are in. Without a length header the
                // body counts as empty.
                need = head + 4 + len;
            }
            if (in.size() >= need) break;
        }
        if (stop_) return;
        ++requests;
        TestRequest r;
        const size_t lineEnd = in.find("\r\n");
        const std::string line = in.substr(0, lineEnd);
        // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
        // "/a?x=1", split below into path "/a" and query "x=1".
        const size_t sp = line.find(' '), sp2 = line.find(' ', sp + 1);
        r.method = line.substr(0, sp);
        std::string target = line.substr(sp + 1, sp2 - sp - 1);
        if (size_t q = target.find('?'); q != std::string::npos) {
            r.query = target.substr(q + 1);
            target.resize(q);
        }
        r.path = target;
        // The last header line ends exactly at head, so the next step passes it and ends the loop.
        // A repeated name keeps its last value.
        for (size_t at = lineEnd + 2; at < head;) {
            size_t end = in.find("\r\n", at);
            const std::string h = in.substr(at, end - at);
            if (size_t colon = h.find(':'); colon != std::string::npos) {
                std::string value = h.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                r.headers[Lower(h.substr(0, colon))] = value;
            }
            at = end + 2;
        }
        r.body = in.substr(head + 4);
        TestReply reply = handler_(r);
        if (reply.hang) {
            std::unique_lock lock(mutex_);
            cv.wait(lock, [&] { return stop_.load(); });
            return;
        }
        const std::string resp = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
        // One send may take only part of the reply. MSG_NOSIGNAL makes a departed client an error
        // here instead of a signal that would end the test process.
        for (size_t sent = 0; sent < resp.size();) {
            ssize_t n = ::send(c, resp.data() + sent, resp.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
    }

    Handler handler_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    int open_ = 0;
    std::thread accept_;
};

}  // namespace testsupport
