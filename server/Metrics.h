#pragma once
// Counters for GET /metrics, in the Prometheus text format. Touched from the event loop only.
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace cloud {

class Metrics {
public:
    // route: a fixed name ("save", "changes", ..., "other"), never the client's path.
    void Request(const std::string& route, int status, double seconds);
    void RedisError() { ++redisErrors; }
    void PollOpened() { ++openPolls; }
    void PollClosed() { --openPolls; }
    void ConnectionOpened() { ++openConnections; }
    void ConnectionClosed() { --openConnections; }
    void ConnectionRefused() { ++refusedConnections; }
    int64_t OpenPolls() const { return openPolls; }
    int64_t OpenConnections() const { return openConnections; }
    std::string Text() const;

    static constexpr std::array<double, 12> BUCKETS{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 5, 30};

private:
    struct Histogram {
        std::array<uint64_t, BUCKETS.size()> counts{};
        uint64_t count = 0;
        double sum = 0;
    };
    std::map<std::pair<std::string, int>, uint64_t> requests;
    std::map<std::string, Histogram> latency;
    uint64_t redisErrors = 0;
    uint64_t refusedConnections = 0;
    int64_t openPolls = 0;
    int64_t openConnections = 0;
};

}  // namespace cloud
