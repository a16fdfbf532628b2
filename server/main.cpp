// trinket-cloud: the cloud save service in front of Redis.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>

#include <boost/asio.hpp>

#include "engine/core/Log.h"
#include "server/Api.h"
#include "server/Config.h"
#include "server/Crypto.h"
#include "server/HttpServer.h"
#include "server/Metrics.h"
#include "server/Redis.h"

namespace asio = boost::asio;
using engine::Log;

namespace {
// Every open long poll is a socket: take all the descriptors the system allows.
void RaiseDescriptorLimit() {
    // Only the soft limit moves, up to the hard limit, which needs no extra privilege. If either
    // call fails, the service carries on with the limit it already had.
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

// Runs as a detached coroutine beside the server: it calls Start until it returns true, waiting
// one second after each failure, without a limit on attempts. It holds redis by reference, so the
// client has to outlive the loop that runs it.
asio::awaitable<void> ConnectRedis(cloud::RedisClient& redis) {
    asio::steady_timer t(co_await asio::this_coro::executor);
    for (int attempt = 0;; ++attempt) {
        const bool started = co_await redis.Start();
        if (started) {
            Log::Info(std::string("[Cloud] storage: ") + (redis.IsCluster() ? "Redis Cluster with " : "Redis, ") +
                      std::to_string(redis.Masters().size()) + (redis.IsCluster() ? " masters" : " server"));
            co_return;
        }
        // Warns on the first failure only, so a long outage does not add a log line per second.
        if (attempt == 0) Log::Warning("[Cloud] Redis is not reachable yet; requests answer 503 until it is");
        t.expires_after(std::chrono::seconds(1));
        co_await t.async_wait(asio::use_awaitable);
    }
}
}  // namespace

int main(int argc, char** argv) {
    cloud::Config config;
    std::string error;
    if (!cloud::ParseConfig(argc, argv, config, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        // A message starting with "usage:" exits with 0; other parse failures exit with 2.
        return error.rfind("usage:", 0) == 0 ? 0 : 2;
    }
    if (!cloud::CryptoInit()) {
        Log::Error("[Cloud] libsodium does not start");
        return 1;
    }
    // Writing to a socket the peer has closed would otherwise raise SIGPIPE and end the whole
    // process; ignored, it becomes an ordinary write error.
    std::signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();

    // The hint of 1 matches the single thread that calls run below. The hash pool has threads of
    // its own.
    asio::io_context io(1);
    asio::thread_pool hashPool(static_cast<size_t>(config.hashThreads));
    cloud::Metrics metrics;
    // Declaration order matters from here: feed keeps a reference to redis, and onError one to
    // metrics, so those must be built first and destroyed later.
    cloud::RedisClient redis(io.get_executor(), config.redis, config.redisCredentials);
    redis.onError = [&metrics] { metrics.RedisError(); };
    cloud::RedisSubscriber feed(redis);
    cloud::Api api(io.get_executor(), config, redis, feed, metrics, hashPool);
    cloud::HttpServer server(io.get_executor(), config, api, metrics);
    if (!server.Start(error)) {
        Log::Error("[Cloud] " + error);
        return 1;
    }
    if (!config.portFile.empty()) {
        // The temporary stream is flushed and closed at the end of its statement, before the
        // rename, so a reader waiting for the port file never finds it half written.
        const std::string tmp = config.portFile + ".tmp";
        std::ofstream(tmp) << server.Port() << "\n";
        std::rename(tmp.c_str(), config.portFile.c_str());
    }
    Log::Info(std::string("[Cloud] listening on ") + (config.Tls() ? "https://" : "http://") + config.listen + ":" +
              std::to_string(server.Port()));
    // This only queues the coroutine; it starts inside io.run, when the server has already been
    // started.
    asio::co_spawn(io, ConnectRedis(redis), asio::detached);

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) {
        Log::Info("[Cloud] stopping");
        server.Stop();
        // Makes run return without finishing outstanding handlers; main then joins the hash pool
        // before the objects above are destroyed.
        io.stop();
    });
    io.run();
    hashPool.join();
    return 0;
}
