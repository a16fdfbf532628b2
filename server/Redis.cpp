/*
 * Talks to Redis from the event loop, using hiredis only to format commands and parse replies
 * while Asio does the socket work. A connection pipelines commands and matches replies by order;
 * the client on top picks the connection by key slot and follows redirections; the subscriber
 * keeps its own connections for sharded channels. Connections open on first use and again after a
 * failure. State is shared between coroutines without locks, so it has to be looked up again after
 * every co_await.
 */
#include "server/Redis.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"

namespace cloud {

using asio::use_awaitable;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

// Copies the reply, nested arrays included, so that hiredis's own object can be freed right away.
// Null and any type not listed become Nil.
RedisReply Convert(const redisReply* r) {
    RedisReply out;
    switch (r->type) {
        case REDIS_REPLY_STATUS: out.type = RedisReply::Type::Status; out.str.assign(r->str, r->len); break;
        case REDIS_REPLY_ERROR: out.type = RedisReply::Type::Error; out.str.assign(r->str, r->len); break;
        case REDIS_REPLY_INTEGER: out.type = RedisReply::Type::Integer; out.integer = r->integer; break;
        case REDIS_REPLY_STRING: out.type = RedisReply::Type::String; out.str.assign(r->str, r->len); break;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::Array;
            out.elements.reserve(r->elements);
            for (size_t i = 0; i < r->elements; ++i) out.elements.push_back(Convert(r->element[i]));
            break;
        default: out.type = RedisReply::Type::Nil; break;
    }
    return out;
}

// Lengths are passed along with the pointers, so arguments may hold zero bytes, spaces or line
// breaks.
std::string Format(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    char* cmd = nullptr;
    long long n = redisFormatCommandArgv(&cmd, int(args.size()), argv.data(), lens.data());
    std::string wire = n > 0 ? std::string(cmd, size_t(n)) : std::string();
    redisFreeCommand(cmd);
    return wire;
}

struct ReaderDeleter {
    void operator()(redisReader* r) const { redisReaderFree(r); }
};
using Reader = std::unique_ptr<redisReader, ReaderDeleter>;

// Feeds bytes and hands out whole replies; false on a protocol error.
bool Drain(redisReader* reader, const std::function<void(RedisReply)>& each) {
    for (;;) {
        void* raw = nullptr;
        if (redisReaderGetReply(reader, &raw) != REDIS_OK) return false;
        // No object means the bytes so far end inside a reply; the reader keeps them until more
        // are fed.
        if (!raw) return true;
        RedisReply r = Convert(static_cast<redisReply*>(raw));
        freeReplyObject(raw);
        each(std::move(r));
    }
}

// The checksum Redis Cluster uses for key slots; another polynomial or start value would send keys
// to the wrong node. A single byte 1 starts as 0x0100, reaches 0x8000 after seven shifts and ends
// as 0x1021.
uint16_t Crc16(const char* buf, size_t len) {
    uint16_t crc = 0;
    for (size_t i = 0; i < len; ++i) {
        crc ^= uint16_t(uint8_t(buf[i])) << 8;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

}  // namespace

bool RedisAddress::Parse(const std::string& text, RedisAddress& out) {
    // Splits at the last colon so that IPv6 hosts work: "[::1]:6379" gives host "::1" and port
    // "6379". The port is checked for one to five digits, not for its range.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    out.host = text.substr(0, colon);
    out.port = text.substr(colon + 1);
    if (out.host.size() > 2 && out.host.front() == '[' && out.host.back() == ']') out.host = out.host.substr(1, out.host.size() - 2);
    return std::all_of(out.port.begin(), out.port.end(), [](char c) { return c >= '0' && c <= '9'; }) && out.port.size() <= 5;
}

// Only the text in the first pair of braces is hashed if it isn't empty, so "{u1}:a" and "{u1}:b"
// share a slot. "{}x" is hashed whole. The mask 16383 is the remainder by 16384.
int KeySlot(const std::string& key) {
    const auto open = key.find('{');
    if (open != std::string::npos) {
        const auto close = key.find('}', open + 1);
        if (close != std::string::npos && close > open + 1)
            return Crc16(key.data() + open + 1, close - open - 1) & 16383;
    }
    return Crc16(key.data(), key.size()) & 16383;
}

// ---------------------------------------------------------------------------------------------

struct RedisConnection::Pending {
    // The timer never expires by itself; cancelling it is how the waiting Command is woken.
    explicit Pending(asio::any_io_executor ex) : timer(ex, asio::steady_timer::time_point::max()) {}
    asio::steady_timer timer;
    RedisReply reply;
    bool done = false;
    bool discard = false;  // the ASKING in front of a redirected command
    // Runs from the moment the command is queued, so time spent waiting for the connection counts
    // toward the command time-out.
    std::chrono::steady_clock::time_point sent = std::chrono::steady_clock::now();
};

RedisConnection::RedisConnection(asio::any_io_executor ex, RedisAddress address, RedisCredentials credentials)
    : ex(ex), address(std::move(address)), credentials(std::move(credentials)), socket(ex),
      writeSignal(ex, asio::steady_timer::time_point::max()) {}

RedisConnection::~RedisConnection() = default;

asio::awaitable<RedisReply> RedisConnection::Command(std::vector<std::string> args, bool asking) {
    // ASKING holds for just the next command on the connection. Both are queued without suspending
    // in between, so no other command can slip in, and the extra entry absorbs the ASKING reply.
    if (asking) {
        auto a = std::make_shared<Pending>(ex);
        a->discard = true;
        Enqueue(Format(Args("ASKING")), a);
    }
    auto p = std::make_shared<Pending>(ex);
    Enqueue(Format(args), p);
    // The flag decides, not the timer: done is set before the cancel, so a wake-up without it
    // simply waits again.
    while (!p->done) {
        boost::system::error_code ec;
        co_await p->timer.async_wait(asio::redirect_error(use_awaitable, ec));
    }
    co_return std::move(p->reply);
}

void RedisConnection::Send(std::vector<std::string> args) {
    // Turns the connection into a subscriber for good: replies go to the push handler and no
    // watchdog is started. It has to be set before Enqueue, which may start connecting.
    subscriber = true;
    Enqueue(Format(args), nullptr);
}

// Bytes and pending entry are added together, because replies are matched purely by position.
// While the connection isn't ready, both wait in unsent, and the first command from Idle starts
// the connect.
void RedisConnection::Enqueue(std::string wire, std::shared_ptr<Pending> p) {
    if (state == State::Ready) {
        outbox += wire;
        if (p) pending.push_back(std::move(p));
        writeSignal.cancel();
        return;
    }
    unsent.emplace_back(std::move(wire), std::move(p));
    if (state == State::Idle) {
        state = State::Connecting;
        asio::co_spawn(ex, Connect(), asio::detached);
    }
}

asio::awaitable<void> RedisConnection::Connect() {
    // Keeps the object alive while the coroutine is suspended, even if its owner lets go; the
    // loops below do the same.
    auto self = shared_from_this();
    // Marks this attempt. Fail raises the number, so a coroutine or timer left from an earlier
    // connection sees the mismatch and leaves the new one alone.
    const uint64_t gen = ++generation;
    socket = tcp::socket(ex);
    asio::steady_timer deadline(ex, std::chrono::milliseconds(CONNECT_TIMEOUT_MS));
    deadline.async_wait([this, gen](boost::system::error_code ec) {
        if (!ec && generation == gen && state == State::Connecting) {
            // Closing the socket makes a stuck connect or login read fail, which leads to the
            // catch below.
            boost::system::error_code ignored;
            socket.close(ignored);
        }
    });
    try {
        tcp::resolver resolver(ex);
        auto endpoints = co_await resolver.async_resolve(address.host, address.port, use_awaitable);
        co_await asio::async_connect(socket, endpoints, use_awaitable);
        socket.set_option(tcp::no_delay(true));
        // Login runs before the state becomes Ready, so no queued command can reach the server
        // ahead of it. Without a user name AUTH is sent with the password alone.
        if (!credentials.password.empty()) {
            std::vector<std::string> auth{"AUTH"};
            if (!credentials.user.empty()) auth.push_back(credentials.user);
            auth.push_back(credentials.password);
            co_await asio::async_write(socket, asio::buffer(Format(auth)), use_awaitable);
            Reader reader(redisReaderCreate());
            std::array<char, 512> buf;
            std::optional<RedisReply> answer;
            while (!answer) {
                size_t n = co_await socket.async_read_some(asio::buffer(buf), use_awaitable);
                redisReaderFeed(reader.get(), buf.data(), n);
                if (!Drain(reader.get(), [&](RedisReply r) { answer = std::move(r); })) break;
            }
            if (!answer || answer->IsError()) {
                deadline.cancel();
                // The answer names no secret ("WRONGPASS invalid username-password pair").
                Fail("Redis at " + address.Text() + " refused the service's credentials" +
                     (answer ? ": " + answer->str : std::string()));
                co_return;
            }
        }
    } catch (const boost::system::system_error& e) {
        deadline.cancel();
        if (generation == gen) Fail("cannot connect to Redis at " + address.Text() + ": " + e.code().message());
        co_return;
    }
    deadline.cancel();
    // The connection was failed or closed in the meantime, and its state is no longer this
    // attempt's to change.
    if (generation != gen) co_return;
    state = State::Ready;
    // Commands queued during the connect move over in their original order, and nothing suspends
    // before they are all in place.
    for (auto& [wire, p] : unsent) {
        outbox += wire;
        if (p) pending.push_back(std::move(p));
    }
    unsent.clear();
    asio::co_spawn(ex, ReadLoop(gen), asio::detached);
    asio::co_spawn(ex, WriteLoop(gen), asio::detached);
    // A subscriber may rightly hear nothing for hours and has no pending commands to time, so it
    // goes unwatched.
    if (!subscriber) asio::co_spawn(ex, Watchdog(gen), asio::detached);
}

asio::awaitable<void> RedisConnection::WriteLoop(uint64_t gen) {
    auto self = shared_from_this();
    std::string sending;
    while (generation == gen) {
        if (outbox.empty()) {
            writeSignal.expires_at(asio::steady_timer::time_point::max());
            boost::system::error_code ec;
            co_await writeSignal.async_wait(asio::redirect_error(use_awaitable, ec));
            continue;
        }
        sending.clear();
        // The bytes being written must not move, so new commands collect in the emptied outbox
        // meanwhile and go out together in the next write.
        sending.swap(outbox);
        auto [ec, n] = co_await asio::async_write(socket, asio::buffer(sending), asio::as_tuple(use_awaitable));
        if (ec) {
            if (generation == gen) Fail("lost the connection to Redis at " + address.Text() + ": " + ec.message());
            co_return;
        }
    }
}

asio::awaitable<void> RedisConnection::ReadLoop(uint64_t gen) {
    auto self = shared_from_this();
    Reader reader(redisReaderCreate());
    std::vector<char> buf(64 * 1024);
    while (generation == gen) {
        auto [ec, n] = co_await socket.async_read_some(asio::buffer(buf), asio::as_tuple(use_awaitable));
        // Tested before the error, because Fail closes the socket and wakes this read; reporting
        // that again would bring down the next connection.
        if (generation != gen) co_return;
        if (ec) {
            Fail("lost the connection to Redis at " + address.Text() + ": " + ec.message());
            co_return;
        }
        redisReaderFeed(reader.get(), buf.data(), n);
        bool ok = Drain(reader.get(), [&](RedisReply r) {
            // A handler may close the connection halfway through a batch, and the replies left
            // over then belong to no one.
            if (generation == gen) Deliver(std::move(r));
        });
        if (!ok) {
            Fail("Redis at " + address.Text() + " sent a malformed reply");
            co_return;
        }
    }
}

asio::awaitable<void> RedisConnection::Watchdog(uint64_t gen) {
    auto self = shared_from_this();
    asio::steady_timer t(ex);
    while (generation == gen) {
        t.expires_after(250ms);
        co_await t.async_wait(use_awaitable);
        if (generation != gen) co_return;
        // The front entry is the oldest, so checking it covers the whole queue. With a look every
        // 250 ms, a time-out may be noticed that much late.
        if (!pending.empty() &&
            std::chrono::steady_clock::now() - pending.front()->sent > std::chrono::milliseconds(COMMAND_TIMEOUT_MS)) {
            Fail("Redis at " + address.Text() + " stopped answering");
            co_return;
        }
    }
}

void RedisConnection::Deliver(RedisReply reply) {
    if (subscriber) {
        if (pushHandler) pushHandler(reply);
        return;
    }
    if (pending.empty()) return;
    // Redis answers in the order of the commands, so this reply belongs to the oldest entry. One
    // for ASKING is removed all the same, or later replies would shift by one.
    auto p = std::move(pending.front());
    pending.pop_front();
    if (p->discard) return;
    p->reply = std::move(reply);
    p->done = true;
    p->timer.cancel();
}

void RedisConnection::Close(const std::string& why) { Fail(why); }

// Every loss of a connection ends here. Waiting commands get an I/O error, which does not say
// whether Redis ran them, and the state returns to Idle so that the next command connects again.
void RedisConnection::Fail(const std::string& why) {
    const bool wasUp = state != State::Idle;
    state = State::Idle;
    // Stops the loops of the old connection at their next check.
    ++generation;
    boost::system::error_code ignored;
    socket.close(ignored);
    writeSignal.cancel();
    outbox.clear();
    auto failAll = [&](std::shared_ptr<Pending>& p) {
        if (!p) return;
        p->reply = RedisReply::Io(why);
        p->done = true;
        p->timer.cancel();
    };
    for (auto& p : pending) failAll(p);
    for (auto& [wire, p] : unsent) failAll(p);
    pending.clear();
    unsent.clear();
    // Close passes exactly "closed" at an orderly shutdown, which is not worth a warning.
    if (wasUp && why != "closed") engine::Log::Warning("[Redis] " + why);
    // Posted rather than called, so the handler runs after the clean-up and can use connections
    // again without re-entering this function.
    if (downHandler) asio::post(ex, [h = downHandler] { h(); });
}

// ---------------------------------------------------------------------------------------------

RedisClient::RedisClient(asio::any_io_executor ex, std::vector<RedisAddress> seeds, RedisCredentials credentials)
    : ex(ex), seeds(std::move(seeds)), credentials(std::move(credentials)) {}

// One connection per address, shared by all commands; creating it does not connect yet.
std::shared_ptr<RedisConnection> RedisClient::ConnectionTo(const RedisAddress& a) {
    auto& c = connections[a.Text()];
    if (!c) c = std::make_shared<RedisConnection>(ex, a, credentials);
    return c;
}

// Builds the new table aside and swaps it in at the end, so a failed or empty answer leaves the
// old one in use.
asio::awaitable<bool> RedisClient::ReadSlots(const std::shared_ptr<RedisConnection>& conn) {
    RedisReply r = co_await conn->Command(Args("CLUSTER", "SLOTS"));
    // A stand-alone server answers with this error; it then becomes the single node that owns all
    // slots.
    if (r.type == RedisReply::Type::Error && r.str.find("cluster support disabled") != std::string::npos) {
        cluster = false;
        nodes = {conn->Address()};
        slots.assign(16384, 0);
        ++slotGeneration;
        co_return true;
    }
    if (r.type != RedisReply::Type::Array || r.elements.empty()) co_return false;
    std::vector<RedisAddress> newNodes;
    std::vector<uint16_t> newSlots(16384, 0);
    std::vector<bool> covered(16384, false);
    for (const auto& range : r.elements) {
        if (range.type != RedisReply::Type::Array || range.elements.size() < 3) continue;
        // A range is first slot, last slot, master, then replicas. With 0, 5460 and a master,
        // slots 0 to 5460 get that master's index.
        const auto& master = range.elements[2];
        if (master.type != RedisReply::Type::Array || master.elements.size() < 2) continue;
        RedisAddress a{master.elements[0].str, std::to_string(master.elements[1].integer)};
        // The node may not know its own host name; the host that was just asked stands in for it.
        if (a.host.empty() || a.host == "?") a.host = conn->Address().host;
        // A master can own several ranges, and it must keep one index in the node list.
        auto it = std::find_if(newNodes.begin(), newNodes.end(), [&](const RedisAddress& n) { return n.Text() == a.Text(); });
        size_t idx = size_t(it - newNodes.begin());
        if (it == newNodes.end()) newNodes.push_back(a);
        const long long from = range.elements[0].integer, to = range.elements[1].integer;
        for (long long s = std::max(0LL, from); s <= std::min(16383LL, to); ++s) {
            newSlots[size_t(s)] = uint16_t(idx);
            covered[size_t(s)] = true;
        }
    }
    if (newNodes.empty()) co_return false;
    cluster = true;
    nodes = std::move(newNodes);
    slots = std::move(newSlots);
    ++slotGeneration;
    co_return true;
}

// The first seed that answers is enough, since a cluster node describes the whole cluster.
asio::awaitable<bool> RedisClient::Start() {
    for (const auto& s : seeds)
    {
        const bool read = co_await ReadSlots(ConnectionTo(s));
        if (read) co_return true;
    }
    co_return false;
}

asio::awaitable<void> RedisClient::RefreshSlots() {
    // Whoever comes while a refresh is running returns at once and goes on with the table as it
    // stands.
    if (refreshing) co_return;
    refreshing = true;
    // Copied because ReadSlots replaces nodes while this loop is suspended. Known nodes are asked
    // first, the seeds last.
    std::vector<RedisAddress> candidates = nodes;
    for (const auto& s : seeds) candidates.push_back(s);
    for (const auto& a : candidates)
    {
        const bool read = co_await ReadSlots(ConnectionTo(a));
        if (read) break;
    }
    refreshing = false;
}

void RedisClient::Close() {
    for (auto& [name, c] : connections) c->Close("closed");
}

RedisAddress RedisClient::NodeFor(const std::string& key) const {
    // Before the first table is read the first seed is used, so the seed list must not be empty.
    if (nodes.empty()) return seeds.front();
    if (!cluster) return nodes.front();
    return nodes[slots[size_t(KeySlot(key))]];
}

std::vector<RedisAddress> RedisClient::Masters() const { return nodes.empty() ? seeds : nodes; }

asio::awaitable<RedisReply> RedisClient::Command(const std::string& key, std::vector<std::string> args) {
    if (nodes.empty()) {
        const bool started = co_await Start();
        if (!started) {
            if (onError) onError();
            co_return RedisReply::Io("Redis is unreachable");
        }
    }
    RedisReply r;
    std::optional<RedisAddress> askTarget;
    auto backoff = 25ms;
    int redirects = 0;
    // About 0.4 s of retries: enough for a redirection or a reconnect, short enough that a
    // client hears 503 soon while Redis is really away.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const bool asking = askTarget.has_value();
        const RedisAddress target = asking ? *askTarget : NodeFor(key);
        // An ASK target holds for one attempt; after that the slot table decides again.
        askTarget.reset();
        r = co_await ConnectionTo(target)->Command(args, asking);
        if (r.type == RedisReply::Type::Error) {
            // In "MOVED 3999 node-b:6379" the spaces sit at 5 and 10, so the slot is read from 6
            // and the address from 11.
            if (r.str.rfind("MOVED ", 0) == 0 || r.str.rfind("ASK ", 0) == 0) {
                const bool ask = r.str[0] == 'A';
                const auto sp1 = r.str.find(' '), sp2 = r.str.find(' ', sp1 + 1);
                RedisAddress to;
                if (sp2 == std::string::npos || !RedisAddress::Parse(r.str.substr(sp2 + 1), to)) co_return r;
                if (to.host.empty()) to.host = target.host;
                // Nodes may disagree for a moment while a slot changes hands: pause on repeats.
                if (++redirects > 1) {
                    // The first redirection is followed at once, the second after 40 ms, the third
                    // after 60 ms.
                    asio::steady_timer t(ex, std::chrono::milliseconds(20 * redirects));
                    co_await t.async_wait(use_awaitable);
                }
                if (ask) {
                    // The slot is still being moved, so the table stays as it is.
                    askTarget = to;
                } else {
                    const int slot = std::atoi(r.str.c_str() + sp1 + 1);
                    auto it = std::find_if(nodes.begin(), nodes.end(), [&](const RedisAddress& n) { return n.Text() == to.Text(); });
                    if (it == nodes.end()) {
                        nodes.push_back(to);
                        it = nodes.end() - 1;
                    }
                    // The one slot is corrected right away so the retry goes to the right node,
                    // while the full table is read in the background.
                    if (slot >= 0 && slot < 16384 && cluster) slots[size_t(slot)] = uint16_t(it - nodes.begin());
                    asio::co_spawn(ex, RefreshSlots(), asio::detached);
                }
                continue;
            }
            // Passing states of the cluster or of a starting server, worth another try after a
            // pause.
            if (r.str.rfind("TRYAGAIN", 0) == 0 || r.str.rfind("CLUSTERDOWN", 0) == 0 || r.str.rfind("LOADING", 0) == 0) {
                if (backoff > 200ms) break;
                asio::steady_timer t(ex, backoff);
                co_await t.async_wait(use_awaitable);
                backoff *= 2;
                continue;
            }
            // Any other error is the command's own and would come back on a retry, so the caller
            // gets it.
            co_return r;
        }
        if (!r.IsIoError()) co_return r;
        if (onError) onError();
        // Failures one to four wait 25, 50, 100 and 200 ms; the fifth finds 400 and gives up. As a
        // lost reply does not show whether the command ran, commands must tolerate running twice.
        if (backoff > 200ms) break;
        asio::steady_timer t(ex, backoff);
        co_await t.async_wait(use_awaitable);
        backoff *= 2;
        // The node may have been replaced, so the table is read again before the next attempt.
        if (cluster) co_await RefreshSlots();
    }
    if (!r.IsIoError() && r.type != RedisReply::Type::Error) co_return r;
    // Errors left after the retries are reported as I/O errors, so callers treat them like an
    // unreachable Redis.
    if (r.type == RedisReply::Type::Error) r = RedisReply::Io(r.str);
    co_return r;
}

asio::awaitable<bool> RedisClient::Ping() {
    if (nodes.empty()) {
        const bool started = co_await Start();
        if (!started) co_return false;
    }
    // One silent master is enough to fail, since part of the keys would be out of reach. Masters
    // returns a copy, so the table may change during the loop.
    for (const auto& a : Masters()) {
        RedisReply r = co_await ConnectionTo(a)->Command(Args("PING"));
        if (r.IsError()) co_return false;
    }
    co_return true;
}

// ---------------------------------------------------------------------------------------------

RedisSubscriber::RedisSubscriber(RedisClient& client) : client(client) {}

// A channel is placed by the same slot rule as a key. These connections are separate from the
// client's because Send turns them into subscribers. The handlers keep this pointer, so the
// subscriber must outlive them.
std::shared_ptr<RedisConnection> RedisSubscriber::ConnectionFor(const std::string& channel) {
    const RedisAddress a = client.NodeFor(channel);
    auto& c = connections[a.Text()];
    if (!c) {
        c = std::make_shared<RedisConnection>(client.Executor(), a, client.Credentials());
        const std::string node = a.Text();
        c->SetPushHandler([this, node](const RedisReply& r) { OnPush(node, r); });
        c->SetDownHandler([this, node] { OnDown(node); });
    }
    return c;
}

void RedisSubscriber::Resubscribe(const std::string& channel) {
    auto it = channels.find(channel);
    if (it == channels.end()) return;
    auto conn = ConnectionFor(channel);
    it->second.node = conn->Address().Text();
    // Stays false until Redis acknowledges the subscription; before that, messages may be missed.
    it->second.confirmed = false;
    conn->Send(Args("SSUBSCRIBE", channel));
}

asio::awaitable<void> RedisSubscriber::ResubscribeLater(std::string channel) {
    asio::steady_timer t(client.Executor(), 200ms);
    co_await t.async_wait(use_awaitable);
    auto it = channels.find(channel);
    // A non-empty node means somebody has subscribed again already, and a missing channel means
    // nobody listens any more.
    if (it == channels.end() || !it->second.node.empty()) co_return;
    if (client.IsCluster()) co_await client.RefreshSlots();
    // The refresh suspends, so the old iterator may be stale and both conditions are tested again.
    it = channels.find(channel);
    if (it == channels.end() || !it->second.node.empty()) co_return;
    Resubscribe(channel);
}

// True means that messages published from now on reach the listener. On false the listener may
// still be registered, so the caller has to call Unlisten either way.
asio::awaitable<bool> RedisSubscriber::Listen(const std::string& channel, uint64_t id, const Listener& listener) {
    auto& ch = channels[channel];
    ch.listeners[id] = listener;
    if (ch.confirmed) co_return true;
    if (ch.node.empty()) Resubscribe(channel);
    // Serves as both time-out and wake-up: OnPush cancels it when the confirmation comes,
    // otherwise two seconds pass.
    auto timer = std::make_shared<asio::steady_timer>(client.Executor(), 2s);
    channels[channel].confirmWaiters.push_back(timer);
    boost::system::error_code ec;
    co_await timer->async_wait(asio::redirect_error(use_awaitable, ec));
    auto it = channels.find(channel);
    if (it == channels.end()) co_return false;
    auto& waiters = it->second.confirmWaiters;
    waiters.erase(std::remove(waiters.begin(), waiters.end(), timer), waiters.end());
    co_return it->second.confirmed;
}

void RedisSubscriber::Unlisten(const std::string& channel, uint64_t id) {
    auto it = channels.find(channel);
    if (it == channels.end()) return;
    it->second.listeners.erase(id);
    // The channel stays while others listen or a Listen call is still waiting for its
    // confirmation.
    if (!it->second.listeners.empty() || !it->second.confirmWaiters.empty()) return;
    const std::string node = it->second.node;
    channels.erase(it);
    // Without a connection the subscription is gone anyway, and sending would open one just to
    // unsubscribe.
    if (auto c = connections.find(node); c != connections.end() && c->second->Connected())
        c->second->Send(Args("SUNSUBSCRIBE", channel));
}

void RedisSubscriber::OnPush(const std::string& node, const RedisReply& r) {
    // The error names no channel, so all unconfirmed channels of this node are tried again.
    if (r.type == RedisReply::Type::Error) {
        // A subscription refused (the slot moved): subscribe again where the slot now lives.
        for (auto& [name, ch] : channels)
            if (ch.node == node && !ch.confirmed) {
                ch.node.clear();
                asio::co_spawn(client.Executor(), ResubscribeLater(name), asio::detached);
            }
        return;
    }
    if (r.type != RedisReply::Type::Array || r.elements.size() < 3) return;
    std::string kind = r.elements[0].str;
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string& channel = r.elements[1].str;
    auto it = channels.find(channel);
    if (it == channels.end()) return;
    Channel& ch = it->second;
    auto tell = [&](const std::string& msg) {
        auto copy = ch.listeners;  // a listener may unlisten
        for (auto& [id, fn] : copy) fn(msg);
    };
    if (kind == "smessage" || kind == "message") {
        tell(r.elements[2].str);
    } else if (kind == "ssubscribe" || kind == "subscribe") {
        // A late confirmation from a node the channel has since left says nothing about the
        // current subscription.
        if (ch.node != node) return;
        // Listeners without anyone waiting in Listen mean that a lost subscription was restored,
        // not a first one made.
        const bool wasResync = !ch.confirmed && !ch.listeners.empty() && ch.confirmWaiters.empty();
        ch.confirmed = true;
        for (auto& t : ch.confirmWaiters) t->cancel();
        // Messages may have gone by while the subscription was down: everybody reads again.
        if (wasResync) tell("");
    } else if (kind == "sunsubscribe" || kind == "unsubscribe") {
        // After Unlisten and a quick new Listen, the answer to the old SUNSUBSCRIBE finds the
        // channel unconfirmed and is ignored, so the new subscription survives.
        if (ch.node != node || !ch.confirmed) return;
        // Redis dropped the subscription (its slot moved away).
        ch.confirmed = false;
        ch.node.clear();
        tell("");
        asio::co_spawn(client.Executor(), ResubscribeLater(channel), asio::detached);
    }
}

void RedisSubscriber::OnDown(const std::string& node) {
    // Names are collected first because a listener may call Unlisten, which would change the map
    // under the loop; each is looked up again below.
    std::vector<std::string> lost;
    for (auto& [name, ch] : channels)
        if (ch.node == node) {
            ch.confirmed = false;
            ch.node.clear();
            lost.push_back(name);
        }
    for (const auto& name : lost) {
        auto it = channels.find(name);
        if (it == channels.end()) continue;
        auto copy = it->second.listeners;
        // An empty message tells listeners to read the current state again, as changes may go
        // unseen until the channel is restored.
        for (auto& [id, fn] : copy) fn("");
        asio::co_spawn(client.Executor(), ResubscribeLater(name), asio::detached);
    }
}

}  // namespace cloud
