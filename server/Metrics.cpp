/*
 * Counts requests by route and status, sorts their durations into histograms and prints everything
 * as Prometheus text on demand. The maps gain an entry when a route or status first occurs, so
 * routes must come from a small fixed set. Nothing is locked, so updates and Text must run on the
 * same thread.
 */
#include "server/Metrics.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace cloud {

void Metrics::Request(const std::string& route, int status, double seconds) {
    ++requests[{route, status}];
    auto& h = latency[route];
    // Buckets are cumulative, as the format wants: a request of 0.003 s skips the bounds 0.001 and
    // 0.0025 and counts in the ten from 0.005 up. One slower than 30 s shows only in count, which
    // Text prints as +Inf.
    for (size_t i = 0; i < BUCKETS.size(); ++i)
        if (seconds <= BUCKETS[i]) ++h.counts[i];
    ++h.count;
    h.sum += seconds;
}

namespace {
// Six significant digits print the bounds in short form, 0.0025 as "0.0025" and 30 as "30".
std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}
// The second number in statm is the resident size in pages, so 1000 pages of 4096 bytes give
// 4096000. Where the file cannot be read the result is 0.
long ResidentBytes() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}
}  // namespace

std::string Metrics::Text() const {
    std::ostringstream o;
    o << "# HELP trinket_cloud_requests_total HTTP requests answered, by route and status.\n"
         "# TYPE trinket_cloud_requests_total counter\n";
    // Label values are written without escaping, so a route name must hold no quote, backslash or
    // line break.
    for (const auto& [key, n] : requests)
        o << "trinket_cloud_requests_total{route=\"" << key.first << "\",status=\"" << key.second << "\"} " << n << "\n";
    o << "# HELP trinket_cloud_request_duration_seconds Time from a request's arrival to its answer.\n"
         "# TYPE trinket_cloud_request_duration_seconds histogram\n";
    for (const auto& [route, h] : latency) {
        for (size_t i = 0; i < BUCKETS.size(); ++i)
            o << "trinket_cloud_request_duration_seconds_bucket{route=\"" << route << "\",le=\"" << Num(BUCKETS[i]) << "\"} "
              << h.counts[i] << "\n";
        o << "trinket_cloud_request_duration_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} " << h.count << "\n";
        o << "trinket_cloud_request_duration_seconds_sum{route=\"" << route << "\"} " << Num(h.sum) << "\n";
        o << "trinket_cloud_request_duration_seconds_count{route=\"" << route << "\"} " << h.count << "\n";
    }
    o << "# HELP trinket_cloud_open_polls Long polls waiting for a change.\n"
         "# TYPE trinket_cloud_open_polls gauge\n"
         "trinket_cloud_open_polls " << openPolls << "\n"
         "# HELP trinket_cloud_open_connections Client connections open.\n"
         "# TYPE trinket_cloud_open_connections gauge\n"
         "trinket_cloud_open_connections " << openConnections << "\n"
         "# HELP trinket_cloud_refused_connections_total Connections closed at once because the limit was reached.\n"
         "# TYPE trinket_cloud_refused_connections_total counter\n"
         "trinket_cloud_refused_connections_total " << refusedConnections << "\n"
         "# HELP trinket_cloud_redis_errors_total Redis commands that failed for want of a connection.\n"
         "# TYPE trinket_cloud_redis_errors_total counter\n"
         "trinket_cloud_redis_errors_total " << redisErrors << "\n"
         "# HELP process_resident_memory_bytes Resident memory of this instance.\n"
         "# TYPE process_resident_memory_bytes gauge\n"
         "process_resident_memory_bytes " << ResidentBytes() << "\n";
    return o.str();
}

}  // namespace cloud
