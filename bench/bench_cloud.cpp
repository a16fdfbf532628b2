// Load on the cloud save service: simulated players, each with two devices of one account. The
// first device logs in and saves 50 times; the second holds a long poll open and must see every
// acknowledged version before the next save (one save-and-sync round). Runs against one Redis and
// a three-master cluster, with one and two service instances (the polling device on the second),
// all started through scripts/cloud-server.sh. TRINKET_BENCH_PLAYERS and TRINKET_BENCH_ROUNDS
// change the load (1000 and 50).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "server/Crypto.h"
#include "server/Redis.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::use_awaitable;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// An unset, non-numeric, zero or negative variable gives the fallback, so callers can rely on a
// positive count as long as their fallback is one.
int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// Blocks until the command closes its output and returns what it printed on stdout. The exit
// status is dropped and a failed popen gives an empty string, so callers judge success by the text
// alone.
std::string Run(const std::string& command) {
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}

// Owns one running set of servers and their temporary folder. The destructor stops the servers
// before it deletes the folder they work in; an empty `dir` means nothing was started.
struct Stack {
    std::string dir;
    std::vector<int> ports;  // instance i
    ~Stack() {
        if (!dir.empty()) {
            Run(Script() + " stop " + dir + " 2>&1");
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
    static std::string Script() {
        return fs::path(TRINKET_SOURCE_CONTENT_DIR).parent_path().string() + "/scripts/cloud-server.sh";
    }
    bool Start(bool cluster, int instances) {
        std::string tmpl = (fs::temp_directory_path() / "trinket-cloud-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return false;
        // Set before the script runs, so the destructor also stops and removes a start that came
        // up only in part.
        dir = tmpl;
        const std::string bin = fs::read_symlink("/proc/self/exe").parent_path().string() + "/trinket-cloud";
        const std::string out = Run("TRINKET_CLOUD_BIN=" + bin +
                                    " TRINKET_CLOUD_FLAGS='--writes-per-minute 1000000 --max-polls-per-player 4 --hash-threads 8' " + Script() +
                                    " start " + dir + (cluster ? " --cluster" : "") + " --instances " + std::to_string(instances));
        std::istringstream lines(out);
        std::vector<int> found;
        for (std::string l; std::getline(lines, l);)
            if (l.rfind("http://", 0) == 0) found.push_back(std::atoi(l.c_str() + l.rfind(':') + 1));
        if (int(found.size()) != instances) return false;
        // The last line is the first instance.
        ports.push_back(found.back());
        // With the first instance printed last, the printed order B, C, A becomes A, B, C, and
        // ports[0] is the first instance.
        for (size_t i = 0; i + 1 < found.size(); ++i) ports.push_back(found[i]);
        return true;
    }
};

// One kept-alive connection. The buffer belongs to it and not to a single exchange, because a read
// may take in bytes beyond the current response and the next read needs them.
struct Conn {
    explicit Conn(asio::io_context& io) : stream(io) {}
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
};

// as_tuple hands the error back as a value instead of throwing. Nagle's delay is switched off so
// that small requests leave at once and don't add waiting time to the measured latencies.
asio::awaitable<bool> Connect(Conn& c, const asio::ip::tcp::endpoint& ep) {
    auto [ec] = co_await c.stream.async_connect(ep, asio::as_tuple(use_awaitable));
    if (!ec) c.stream.socket().set_option(asio::ip::tcp::no_delay(true));
    co_return !ec;
}

// Sends one request and reads its response. False means a transport error or time-out; an HTTP
// error status still gives true, so callers also check result_int(). `req` and `res` are
// references and must live until the coroutine ends.
asio::awaitable<bool> Exchange(Conn& c, const Request& req, Response& res) {
    // One deadline covers the write and the read together, so a long poll has to be answered
    // within these 60 seconds.
    c.stream.expires_after(std::chrono::seconds(60));
    auto [wec, wn] = co_await http::async_write(c.stream, req, asio::as_tuple(use_awaitable));
    if (wec) co_return false;
    // Callers use the same Response for many exchanges; the old headers and body must not carry
    // over.
    res = {};
    auto [rec, rn] = co_await http::async_read(c.stream, c.buffer, res, asio::as_tuple(use_awaitable));
    co_return !rec;
}

Request Make(http::verb verb, const std::string& target, const std::string& body, const std::string& token) {
    Request r{verb, target, 11};
    r.set(http::field::host, "127.0.0.1");
    if (!token.empty()) r.set(http::field::authorization, "Bearer " + token);
    if (verb != http::verb::get) {
        r.set(http::field::content_type, "application/json");
        r.body() = body;
        // Sets Content-Length from the body, so it has to come after the body is assigned.
        r.prepare_payload();
    }
    r.keep_alive(true);
    return r;
}

// The round is stored twice, as `round` and as `actualLevel` in a record that is itself JSON text
// inside a string. Round 3 gives "3" outside and 3 inside (with 300 coins), which lets Matches
// notice a copy put together from two saves.
std::string Payload(int round, int player) {
    json record{{"actualLevel", round}, {"goldCoins", 100 * round}, {"player", player}};
    json values = json::object();
    values["round"] = std::to_string(round);
    values["gametestv3"] = record.dump();
    values["pad"] = std::string(400, 'p');
    return values.dump();
}

// Compares both places with the version. This works because each account starts at version 0 and
// saves once per round, so version 7 must hold round 7.
bool Matches(const json& values, int version) {
    if (!values.is_object() || !values.contains("gametestv3")) return false;
    return values.value("round", std::string()) == std::to_string(version) &&
           json::parse(values["gametestv3"].get<std::string>(), nullptr, false).value("actualLevel", -1) == version;
}

// Shared by the two device coroutines of one account. `signal` is a timer used as a wake-up: the
// polling device changes `seen` or `pollFailed` and cancels it, and the saving device then checks
// them again.
struct Player {
    int index = 0;
    std::string name, token;
    int seen = 0;        // highest version the polling device saw
    bool pollFailed = false;
    std::shared_ptr<asio::steady_timer> signal;
    std::unique_ptr<Conn> poller;  // outlives the polling coroutine, which may finish last
};

// All coroutines run on the one thread that calls io.run(), so the counters and lists need no
// locks. `io` is declared first and so destroyed last, after the connections and timers in
// `players` that depend on it.
struct Load {
    asio::io_context io{1};
    std::vector<asio::ip::tcp::endpoint> instances;
    std::vector<Player> players;
    int rounds = 50;
    std::vector<double> latencies;
    int lost = 0, errors = 0, retries = 0;
    bool stopPolls = false;
};

// Either registers or logs in, not both: with registerFirst it returns before any token is
// fetched. After a failed login the token stays empty, which SavingDevice takes as an error.
asio::awaitable<void> Account(Load& run, Player& p, bool registerFirst) {
    Conn c(run.io);
    const bool connected = co_await Connect(c, run.instances[0]);
    if (!connected) {
        ++run.errors;
        co_return;
    }
    const std::string body = json{{"user", p.name}, {"password", "bench-password"}}.dump();
    Response res;
    if (registerFirst) {
        const Request reg = Make(http::verb::post, "/v1/register", body, "");
        const bool ok = co_await Exchange(c, reg, res);
        if (!ok || (res.result_int() != 200 && res.result_int() != 409)) ++run.errors;
        co_return;
    }
    const Request login = Make(http::verb::post, "/v1/login", body, "");
    const bool ok = co_await Exchange(c, login, res);
    if (!ok || res.result_int() != 200) {
        ++run.errors;
        co_return;
    }
    p.token = json::parse(res.body())["token"].get<std::string>();
}

// Accounts go straight into Redis (one Argon2id hash for all): registering is not what is
// measured, and a thousand hashes would take minutes.
asio::awaitable<void> StoreAccount(cloud::RedisClient& redis, const std::string& name, const std::string& hash, int& failed,
                                   size_t& left) {
    // In a Redis cluster only the part in braces is hashed to find the slot, so for bench-7 the
    // key's place depends on `bench-7` alone.
    const std::string key = "trinket-trio:{" + name + "}";
    std::vector<std::string> cmd = cloud::Args("HSET", key, "account", "bench-" + name, "password", hash, "version", "0");
    cloud::RedisReply r = co_await redis.Command(key, cmd);
    if (r.IsError()) ++failed;
    // Failed commands count down too, so whichever coroutine finishes last closes the client.
    if (--left == 0) redis.Close();
}

// Players log in a few dozen at a time, as they would over a minute rather than all at once.
asio::awaitable<void> LoginWorker(Load& run, size_t& next) {
    // All workers share `next`. Nothing is awaited between the test and the increment, so on the
    // single thread two workers can't take the same player or run past the end.
    while (next < run.players.size()) {
        Player& p = run.players[next++];
        co_await Account(run, p, false);
    }
}

// Asks for changes after the version it has seen, again and again. An answer without a newer
// version, such as a poll that timed out at the service with status 200, simply leads to the next
// poll.
asio::awaitable<void> PollingDevice(Load& run, Player& p, Conn& c) {
    Response res;
    while (!run.stopPolls) {
        const Request poll = Make(http::verb::get, "/v1/changes?since=" + std::to_string(p.seen), "", p.token);
        const bool ok = co_await Exchange(c, poll, res);
        if (run.stopPolls) co_return;
        if (!ok || res.result_int() != 200) {
            // The flag is set before the cancel so that the woken saving device finds it and stops
            // waiting, instead of sitting out its 30 seconds.
            p.pollFailed = true;
            p.signal->cancel();
            co_return;
        }
        const json body = json::parse(res.body(), nullptr, false);
        const int version = body.value("version", 0);
        if (version > p.seen) {
            if (!Matches(body.value("values", json::object()), version)) ++run.lost;  // a mixed or foreign copy
            p.seen = version;
            p.signal->cancel();
        }
    }
}

// Drives one account through all its rounds: save, wait until the polling device has the new
// version, note the time. It also starts the polling device and ends it by closing its socket.
asio::awaitable<void> SavingDevice(Load& run, Player& p) {
    Conn writer(run.io);
    p.poller = std::make_unique<Conn>(run.io);
    Conn& poller = *p.poller;
    const bool w = co_await Connect(writer, run.instances[0]);
    // With two instances this is the second one, so each version has to travel from one instance
    // to the other; with one instance both devices talk to the same.
    const bool r = co_await Connect(poller, run.instances.back());
    if (!w || !r || p.token.empty()) {
        ++run.errors;
        co_return;
    }
    // The polling coroutine cancels this timer, so it must exist before that coroutine is started.
    p.signal = std::make_shared<asio::steady_timer>(run.io);
    asio::co_spawn(run.io, PollingDevice(run, p, poller), asio::detached);
    Response res;
    int version = 0;
    for (int round = 1; round <= run.rounds; ++round) {
        const auto started = Clock::now();
        // Sends the last acknowledged version as the base of the save. Round 1 sends 0, the
        // version StoreAccount wrote, and expects 1 back.
        const std::string body = "{\"version\":" + std::to_string(version) + ",\"values\":" + Payload(round, p.index) + "}";
        const Request put = Make(http::verb::put, "/v1/save", body, p.token);
        const bool ok = co_await Exchange(writer, put, res);
        if (!ok || res.result_int() != 200) {
            ++run.errors;
            if (run.errors <= 3) std::fprintf(stderr, "save failed: %d %s\n", ok ? res.result_int() : 0, res.body().c_str());
            break;
        }
        version = json::parse(res.body())["version"].get<int>();
        if (version != round) ++run.lost;
        // Acknowledged: the other device must see it.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        // The poll can deliver the version before the save's own answer arrives, and a cancel with
        // nobody waiting is not remembered. Testing `seen` before each wait covers that case, and
        // testing it again afterwards covers a wake-up for another reason.
        while (p.seen < version && !p.pollFailed && Clock::now() < deadline) {
            p.signal->expires_at(deadline);
            boost::system::error_code ec;
            co_await p.signal->async_wait(asio::redirect_error(use_awaitable, ec));
        }
        if (p.seen < version) {
            ++run.lost;
            break;
        }
        // The time runs from before the save was built until the other device had it. Rounds that
        // failed or timed out leave the loop earlier and add no sample.
        run.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    // Read back what the service holds: the last acknowledged copy, whole.
    const Request get = Make(http::verb::get, "/v1/save", "", p.token);
    const bool ok = co_await Exchange(writer, get, res);
    const json saved = ok ? json::parse(res.body(), nullptr, false) : json();
    // A write that failed may still have landed (its answer was lost): the stored copy may be one
    // past the last acknowledged, but never behind it and never a mix.
    const int stored = ok ? saved.value("version", -1) : -1;
    // After 49 acknowledged saves, a stored 49 or 50 passes if its contents match, and 48 is a
    // loss. A failed read gives -1, which is below every acknowledged version and so counts as
    // lost too.
    if (stored < version || !Matches(saved.value("values", json::object()), stored)) ++run.lost;
    boost::system::error_code ignored;
    // The polling device is usually still waiting for an answer; closing its socket makes that
    // read fail, its coroutine ends and io.run() can return.
    poller.stream.socket().close(ignored);
    writer.stream.socket().close(ignored);
}

// Reads one figure of an instance's metrics.
double Metric(int port, const std::string& name) {
    // The newline before the name and the space after it keep the search from hitting comment
    // lines, longer names or names with labels. The result is -1 when the figure is missing or
    // curl got no answer.
    const std::string text = Run("curl -s --max-time 5 http://127.0.0.1:" + std::to_string(port) + "/metrics");
    const auto at = text.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + name.size() + 2);
}

// Sends a poll and never reads the answer. The connection stays in `held`, so the poll remains
// open after this coroutine ends. Asking from the last round's version leaves the service with
// nothing newer to answer after a complete run.
asio::awaitable<void> HoldPoll(Load& run, Player& p, std::vector<std::unique_ptr<Conn>>& held) {
    held.push_back(std::make_unique<Conn>(run.io));
    Conn& c = *held.back();
    const bool connected = co_await Connect(c, run.instances[0]);
    if (!connected) co_return;
    const Request poll = Make(http::verb::get, "/v1/changes?since=" + std::to_string(run.rounds), "", p.token);
    co_await http::async_write(c.stream, poll, asio::as_tuple(use_awaitable));
}

void CloudSync(benchmark::State& state) {
    const bool cluster = state.range(0) == 1;
    const int instances = int(state.range(1));
    const int playerCount = EnvInt("TRINKET_BENCH_PLAYERS", 1000);
    Stack stack;
    if (!stack.Start(cluster, instances)) {
        state.SkipWithError("the service did not start (build trinket-cloud; see scripts/cloud-server.sh)");
        return;
    }
    Load run;
    run.rounds = EnvInt("TRINKET_BENCH_ROUNDS", 50);
    for (int port : stack.ports) run.instances.emplace_back(asio::ip::make_address("127.0.0.1"), uint16_t(port));
    // Sized once, before any coroutine starts: they keep references to single players, which a
    // later growth of the vector would break.
    run.players.resize(size_t(playerCount));
    for (int i = 0; i < playerCount; ++i) {
        run.players[size_t(i)].index = i;
        run.players[size_t(i)].name = "bench-" + std::to_string(i);
    }
    {
        std::string adminPassword, portLine;
        std::ifstream(stack.dir + "/secrets/redis-admin") >> adminPassword;
        std::vector<cloud::RedisAddress> seeds;
        for (int i = 0; i < 3; ++i) {
            std::ifstream conf(stack.dir + "/redis-" + std::to_string(i) + "/redis.conf");
            std::string word, port;
            // A config adds a seed only if it opens with `port N`; a file that isn't there adds
            // none, so the same loop serves one Redis and the cluster.
            if (conf >> word >> port && word == "port") seeds.push_back({"127.0.0.1", port});
        }
        cloud::CryptoInit();
        const std::string hash = cloud::HashPassword("bench-password");
        cloud::RedisClient redis(run.io.get_executor(), seeds, cloud::RedisCredentials{"", adminPassword});
        int failed = 0;
        size_t left = run.players.size();
        // The coroutines refer to locals of this block, so io.run() has to finish all of them
        // before the block ends.
        for (auto& p : run.players) asio::co_spawn(run.io, StoreAccount(redis, p.name, hash, failed, left), asio::detached);
        run.io.run();
        if (failed > 0) {
            state.SkipWithError("could not store the accounts in Redis");
            return;
        }
    }

    double loginSeconds = 0, syncSeconds = 0, pollsHeld = 0, rssIdle = 0, rssPolls = 0;
    for (auto _ : state) {
        // A context that ran out of work stays stopped, and run() would return at once without
        // this.
        run.io.restart();
        auto t0 = Clock::now();
        size_t next = 0;
        for (int w = 0; w < 48; ++w) asio::co_spawn(run.io, LoginWorker(run, next), asio::detached);
        run.io.run();
        loginSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

        // Atomic because the sampler has its own thread. It needs one, since Metric blocks on curl
        // and would hold up every player if called on the io thread.
        std::atomic<bool> sampling{true};
        std::atomic<double> maxPolls{0};
        std::thread sampler([&] {
            while (sampling) {
                double sum = 0;
                // An instance that doesn't answer gives -1 and is counted as 0, so it can't lower
                // the sum of the others.
                for (int port : stack.ports) sum += std::max(0.0, Metric(port, "trinket_cloud_open_polls"));
                if (sum > maxPolls) maxPolls = sum;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        run.io.restart();
        t0 = Clock::now();
        for (auto& p : run.players) asio::co_spawn(run.io, SavingDevice(run, p), asio::detached);
        run.io.run();
        syncSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        sampling = false;
        sampler.join();
        pollsHeld = maxPolls;
    }
    // Memory per poll is measured only here, where all polls sit in the one process whose size is
    // read.
    if (!cluster && instances == 1) {
        // One instance holding a long poll for every player. The sync phase's polls end at
        // their time-out (their devices hung up), so wait for them to go first.
        for (int i = 0; i < 300 && Metric(stack.ports[0], "trinket_cloud_open_polls") > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rssIdle = Metric(stack.ports[0], "process_resident_memory_bytes");
        std::vector<std::unique_ptr<Conn>> held;
        held.reserve(run.players.size());
        run.io.restart();
        for (auto& p : run.players) asio::co_spawn(run.io, HoldPoll(run, p, held), asio::detached);
        run.io.run();
        // io.run() returns when the requests are written, which may be before the service has
        // counted them, so give it up to about 5 seconds.
        for (int i = 0; i < 50 && Metric(stack.ports[0], "trinket_cloud_open_polls") < double(playerCount); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state.counters["polls_for_memory"] = Metric(stack.ports[0], "trinket_cloud_open_polls");
        rssPolls = Metric(stack.ports[0], "process_resident_memory_bytes");
        state.counters["rss_MiB_idle"] = rssIdle / (1024.0 * 1024.0);
        state.counters["rss_MiB_1000_polls"] = rssPolls / (1024.0 * 1024.0);
        // Growth in bytes, turned into KiB and shared among the players: 20 MiB more for 1000
        // players is 20.48 KiB each.
        state.counters["KiB_per_poll"] = (rssPolls - rssIdle) / 1024.0 / std::max(1, playerCount);
    }
    std::sort(run.latencies.begin(), run.latencies.end());
    // Needs the sorted list. The position is rounded down: of 50000 samples the 0.99 quantile is
    // the one at index 49499. Without samples it gives 0.
    auto pct = [&](double q) { return run.latencies.empty() ? 0.0 : run.latencies[size_t(q * double(run.latencies.size() - 1))]; };
    state.counters["players"] = playerCount;
    state.counters["logins_per_s"] = playerCount / std::max(1e-9, loginSeconds);
    // Only rounds the second device confirmed are counted, so lost or failed saves lower this
    // rate.
    state.counters["syncs_per_s"] = double(run.latencies.size()) / std::max(1e-9, syncSeconds);
    state.counters["sync_p50_ms"] = pct(0.5);
    state.counters["sync_p99_ms"] = pct(0.99);
    state.counters["polls_held_max"] = pollsHeld;
    state.counters["lost_updates"] = run.lost;
    state.counters["errors"] = run.errors;
    state.counters["syncs"] = double(run.latencies.size());
}

}  // namespace

// range(0): 0 one Redis, 1 a three-master cluster; range(1): service instances.
BENCHMARK(CloudSync)
    ->ArgNames({"cluster", "instances"})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_MAIN();
