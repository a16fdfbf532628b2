// Hostile clients get clean answers or are cut off, and nobody else notices.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "CloudHarness.h"

using namespace cloudtest;

namespace {

// Starts one Redis, one service and one user for the whole suite, so saves made by one test are
// visible to the next. The two-second header and body limits are what the timing tests below
// measure against.
class CloudHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        redis = new RedisSetup(1);
        cloud = new Cloud(*redis, {"--header-timeout", "2", "--body-timeout", "2"});
        token = new std::string(cloud->Register("hostile-target"));
    }
    // The service goes before the Redis it is connected to.
    static void TearDownTestSuite() {
        delete token;
        delete cloud;
        delete redis;
    }
    static RedisSetup* redis;
    static Cloud* cloud;
    static std::string* token;
};
RedisSetup* CloudHostile::redis = nullptr;
Cloud* CloudHostile::cloud = nullptr;
std::string* CloudHostile::token = nullptr;

// Sends each case as raw bytes on its own connection and checks the status and an error body. The
// closing check expects version 0, so this test must run before any that stores a save for the
// shared user.
TEST_F(CloudHostile, MalformedAndOversizedRequestsAnswerWithTheRightStatus) {
    const std::string auth = "Authorization: Bearer " + *token + "\r\n";
    std::string manyHeaders = "GET /healthz HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 10000; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": y\r\n";
    manyHeaders += "\r\n";
    std::string chunked = "PUT /v1/save HTTP/1.1\r\nHost: x\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal: 10000 is 65536 bytes, and 16 of them make 1,048,576, the same
    // size as the plain 1 MiB case but with no length announced up front.
    for (int i = 0; i < 16; ++i) chunked += "10000\r\n" + std::string(65536, 'a') + "\r\n";
    chunked += "0\r\n\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        // The bad JSON case declares 8 bytes and sends exactly 8, so the body is complete and
        // fails in parsing rather than by time-out. The dot-dot path would reach a real route if
        // it were normalised, so 404 shows that it is not.
        int status;
    } cases[] = {
        {"1 MiB body", "PUT /v1/save HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length: 1048576\r\n\r\n" + std::string(1 << 20, 'a'), 413},
        {"1 MiB chunked body", chunked, 413},
        {"10,000 headers", manyHeaders, 431},
        {"garbage request line", "HELLO THERE\r\n\r\n", 400},
        {"bad JSON", "PUT /v1/save HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length: 8\r\n\r\n{\"versio", 400},
        {"dot-dot path", "GET /v1/../healthz HTTP/1.1\r\nHost: x\r\n\r\n", 404},
        {"escaping path", "GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404},
        {"unknown route", "GET /v1/saves HTTP/1.1\r\nHost: x\r\n\r\n", 404},
        {"wrong method", "DELETE /v1/save HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n", 405},
    };
    for (const auto& c : cases) {
        Reply r = RawExchange(cloud->port, c.bytes);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NE(r.body.find("\"error\""), std::string::npos) << c.what << ": " << r.body;
    }
    EXPECT_EQ(cloud->Get(*token).Json()["version"], 0);  // nothing of it was stored
}

// The body follows the head at once, without waiting for the interim answer. RawExchange reports
// the first status line, hence 100, and the final 200 is looked for in what it returns as the
// body.
TEST_F(CloudHostile, AnExpectContinueBodyIsAccepted) {
    const std::string body = R"({"version":0,"values":{"k":")" + std::string(3000, 'v') + "\"}}";
    Reply r = RawExchange(cloud->port, "PUT /v1/save HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + *token +
                                           "\r\nExpect: 100-continue\r\nConnection: close\r\nContent-Length: " +
                                           std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(r.status, 100);
    EXPECT_NE(r.body.find("HTTP/1.1 200 OK"), std::string::npos) << r.body;
    cloud->Put(*token, 1, nlohmann::json::object());
}

// Holds 50 silent connections and one slow one while a normal client makes 20 calls. With 100 ms
// pauses those calls span at least two seconds, so they run across the header deadline.
TEST_F(CloudHostile, SlowAndSilentClientsAreDroppedWhileOthersAreServed) {
    auto open = [&] {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(cloud->port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return s;
    };
    std::vector<int> silent;
    for (int i = 0; i < 50; ++i) silent.push_back(open());
    // Written by the slow thread, and read only after the join below.
    std::atomic<bool> slowCut{false};
    std::thread slow([&] {
        // One byte a second: the head never completes inside its deadline.
        int s = open();
        const std::string head = "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaa\r\n\r\n";
        for (char c : head) {
            if (send(s, &c, 1, MSG_NOSIGNAL) != 1) {
                slowCut = true;
                break;
            }
            char buf[256];
            // A result of 0 means that the server closed the connection. With nothing to read, the
            // non-blocking call returns -1 and the loop goes on to the next byte.
            if (recv(s, buf, sizeof buf, MSG_DONTWAIT) == 0) {
                slowCut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        close(s);
    });
    int served = 0;
    for (int i = 0; i < 20; ++i) {
        if (cloud->Call("GET", "/v1/save", "", *token).status == 200) ++served;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(served, 20);
    slow.join();
    EXPECT_TRUE(slowCut.load());
    for (int s : silent) {
        char buf[16];
        // Exactly 0 is required: an error answer sent before closing would give a positive count
        // and fail.
        EXPECT_EQ(recv(s, buf, sizeof buf, 0), 0);  // closed by the server, long since
        close(s);
    }
}

// Announces 100 bytes and sends 5. RawExchange also gives status 0 when its own 8-second wait runs
// out, so the bound of 6 seconds is what proves that the server closed the connection.
TEST_F(CloudHostile, ABodyThatStopsHalfWayIsCutOff) {
    // Compared with itself later rather than with a fixed number, because earlier tests may have
    // stored saves.
    const auto before = cloud->Get(*token).Json()["version"];
    const auto started = std::chrono::steady_clock::now();
    Reply r = RawExchange(cloud->port,
                          "PUT /v1/save HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + *token + "\r\nContent-Length: 100\r\n\r\n{\"ver",
                          8000);
    EXPECT_EQ(r.status, 0);  // closed, not answered
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
    EXPECT_EQ(cloud->Get(*token).Json()["version"], before);
}

}  // namespace

namespace {

double OpenPolls(const Cloud& cloud) {
    const std::string text = cloud.Call("GET", "/metrics").body;
    // The leading newline ties the match to the start of a line, so a comment line that mentions
    // the metric does not match. The searched text is 26 characters long, which puts the number
    // right behind it.
    const auto at = text.find("\ntrinket_cloud_open_polls ");
    // -1 stands for a missing metric and fails both equality checks in the test below.
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 26);
}

TEST_F(CloudHostile, PollsOfClientsThatHangUpEndAtOnce) {
    std::vector<int> sockets;
    for (int i = 0; i < 8; ++i) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(cloud->port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const std::string poll = "GET /v1/changes?since=1000 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + *token + "\r\n\r\n";
        send(s, poll.data(), poll.size(), MSG_NOSIGNAL);
        sockets.push_back(s);
    }
    // A sent request is not yet an open poll, so the gauge gets up to 40 rounds of 50 ms to reach
    // 8; the wait for it to fall to 0 works the same way.
    for (int i = 0; i < 40 && OpenPolls(*cloud) < 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(OpenPolls(*cloud), 8);
    for (int s : sockets) close(s);
    for (int i = 0; i < 40 && OpenPolls(*cloud) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(OpenPolls(*cloud), 0);  // long before the 25 s time-out
}

}  // namespace
