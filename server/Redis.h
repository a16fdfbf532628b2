#pragma once
// A small Redis client on the service's event loop: pipelined connections speaking RESP (hiredis
// parses the replies), one server or a cluster (slot map, MOVED and ASK, reconnects), and the
// sharded pub/sub feed the long polls wait on.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio.hpp>

namespace cloud {

namespace asio = boost::asio;

struct RedisReply {
    enum class Type { Nil, Status, Error, Integer, String, Array, IoError };
    Type type = Type::Nil;
    long long integer = 0;
    std::string str;
    std::vector<RedisReply> elements;

    bool IsError() const { return type == Type::Error || type == Type::IoError; }
    bool IsIoError() const { return type == Type::IoError; }
    static RedisReply Io(std::string why) {
        RedisReply r;
        r.type = Type::IoError;
        r.str = std::move(why);
        return r;
    }
};

// A command's words. (Brace lists held across a co_await trip up g++ 12.)
template <class... A>
std::vector<std::string> Args(A&&... a) {
    std::vector<std::string> v;
    v.reserve(sizeof...(a));
    (v.emplace_back(std::forward<A>(a)), ...);
    return v;
}

struct RedisAddress {
    std::string host;
    std::string port;
    std::string Text() const { return host + ":" + port; }
    // "host:port"; false when it is not one.
    static bool Parse(const std::string& text, RedisAddress& out);
};

struct RedisCredentials {
    std::string user;      // empty: the default user
    std::string password;  // empty: no AUTH
};

// The cluster slot of a key (CRC16 of the key or of its {hash tag}).
int KeySlot(const std::string& key);

// One connection. Commands are written in call order and answered in that order; a broken
// connection fails every waiting command with an IoError and reconnects on the next command.
// In subscriber mode, pushed messages go to the push handler instead.
class RedisConnection : public std::enable_shared_from_this<RedisConnection> {
public:
    using PushHandler = std::function<void(const RedisReply&)>;
    using DownHandler = std::function<void()>;

    RedisConnection(asio::any_io_executor ex, RedisAddress address, RedisCredentials credentials);
    ~RedisConnection();

    // Sends ASKING first when asking is set (a redirection inside a slot migration).
    asio::awaitable<RedisReply> Command(std::vector<std::string> args, bool asking = false);
    // Subscriber mode: writes without waiting for an answer.
    void Send(std::vector<std::string> args);
    void SetPushHandler(PushHandler h) { pushHandler = std::move(h); }
    void SetDownHandler(DownHandler h) { downHandler = std::move(h); }
    void Close(const std::string& why);
    bool Connected() const { return state == State::Ready; }
    const RedisAddress& Address() const { return address; }

    // Commands waiting longer than this break the connection (a hung server).
    static constexpr int COMMAND_TIMEOUT_MS = 10000;
    static constexpr int CONNECT_TIMEOUT_MS = 1000;

private:
    enum class State { Idle, Connecting, Ready };
    struct Pending;
    void Enqueue(std::string wire, std::shared_ptr<Pending> p);
    asio::awaitable<void> Connect();
    asio::awaitable<void> ReadLoop(uint64_t generation);
    asio::awaitable<void> WriteLoop(uint64_t generation);
    asio::awaitable<void> Watchdog(uint64_t generation);
    void Fail(const std::string& why);
    void Deliver(RedisReply reply);

    asio::any_io_executor ex;
    RedisAddress address;
    RedisCredentials credentials;
    asio::ip::tcp::socket socket;
    asio::steady_timer writeSignal;
    State state = State::Idle;
    uint64_t generation = 0;
    std::string outbox;
    std::deque<std::shared_ptr<Pending>> pending;  // awaiting answers, in order
    std::deque<std::pair<std::string, std::shared_ptr<Pending>>> unsent;  // while connecting
    PushHandler pushHandler;
    DownHandler downHandler;
    bool subscriber = false;
};

// A value-level client: routes each command by its key's slot on a cluster, follows MOVED and
// ASK, refreshes the slot map, retries on broken connections for a short while, then gives up
// with an IoError (the service answers 503).
class RedisClient {
public:
    RedisClient(asio::any_io_executor ex, std::vector<RedisAddress> seeds, RedisCredentials credentials);

    // Finds out whether the servers form a cluster and reads the slot map.
    asio::awaitable<bool> Start();
    asio::awaitable<RedisReply> Command(const std::string& key, std::vector<std::string> args);
    // PING on every known master; false when one does not answer.
    asio::awaitable<bool> Ping();

    // Closes every connection (a program that is done with Redis lets its event loop finish).
    void Close();
    bool IsCluster() const { return cluster; }
    // The address serving a key's slot.
    RedisAddress NodeFor(const std::string& key) const;
    std::vector<RedisAddress> Masters() const;
    asio::awaitable<void> RefreshSlots();
    uint64_t SlotMapGeneration() const { return slotGeneration; }
    const RedisCredentials& Credentials() const { return credentials; }
    asio::any_io_executor Executor() const { return ex; }

    std::function<void()> onError;  // counted by the metrics

private:
    std::shared_ptr<RedisConnection> ConnectionTo(const RedisAddress& a);
    asio::awaitable<bool> ReadSlots(const std::shared_ptr<RedisConnection>& conn);

    asio::any_io_executor ex;
    std::vector<RedisAddress> seeds;
    RedisCredentials credentials;
    bool cluster = false;
    std::map<std::string, std::shared_ptr<RedisConnection>> connections;
    std::vector<RedisAddress> nodes;         // masters, by index
    std::vector<uint16_t> slots;             // slot -> index in nodes
    uint64_t slotGeneration = 0;
    bool refreshing = false;
};

// Sharded pub/sub: one subscriber connection per master, a channel subscribed while anybody
// listens to it. Listeners hear every message, and also a "resync" (empty message) whenever the
// subscription may have missed messages (reconnect, slot moved): they must read the state again.
class RedisSubscriber {
public:
    using Listener = std::function<void(const std::string& message)>;

    explicit RedisSubscriber(RedisClient& client);
    // Subscribes (if needed) and returns once Redis confirmed the subscription, so nothing
    // published after the return is missed. False when Redis could not be reached.
    asio::awaitable<bool> Listen(const std::string& channel, uint64_t id, const Listener& listener);
    void Unlisten(const std::string& channel, uint64_t id);
    size_t ChannelCount() const { return channels.size(); }

private:
    struct Channel {
        std::map<uint64_t, Listener> listeners;
        bool confirmed = false;
        std::string node;  // address text it is subscribed on
        std::vector<std::shared_ptr<asio::steady_timer>> confirmWaiters;
    };
    std::shared_ptr<RedisConnection> ConnectionFor(const std::string& channel);
    void OnPush(const std::string& node, const RedisReply& r);
    void OnDown(const std::string& node);
    void Resubscribe(const std::string& channel);
    asio::awaitable<void> ResubscribeLater(std::string channel);

    RedisClient& client;
    std::map<std::string, Channel> channels;
    std::map<std::string, std::shared_ptr<RedisConnection>> connections;
};

}  // namespace cloud
