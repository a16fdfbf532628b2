#pragma once
// Real processes for the service's tests: redis-server (one, or a three-master cluster) and the
// trinket-cloud binary on free loopback ports, and a small blocking HTTP client.
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cloudtest {

std::string MakeTempDir();
void RemoveDir(const std::string& dir);
// A port nobody listens on (and, with bus, whose cluster bus port +10000 is free too).
int FreePort(bool bus = false);
// Runs a shell command and returns its standard output; the Redis admin password is in the
// environment (REDISCLI_AUTH), never on a command line.
std::string Shell(const std::string& command, int* status = nullptr);

class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    ~Process() { Stop(); }
    // env: extra variables for the child only.
    void Start(const std::vector<std::string>& argv, const std::string& logFile,
               const std::map<std::string, std::string>& env = {});
    void Stop(int signal = 15);
    void Kill() { Stop(9); }
    bool Running() const { return pid > 0; }
    // True (and reaped) once the process has ended by itself.
    bool Ended();
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
};

constexpr const char* SERVICE_USER = "trinket";
constexpr const char* SERVICE_PASSWORD = "test-service-pass";
constexpr const char* ADMIN_PASSWORD = "test-admin-pass";

class RedisNode {
public:
    // On a free port; one that another program binds first is given up for another.
    RedisNode(const std::string& dir, bool cluster);
    // On the node's port again.
    void Start();
    void Kill() { process.Kill(); }
    void Restart() { process.Kill(); Start(); }
    int port;
    std::string dir;
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    // redis-cli as the admin (the default user, with its password).
    std::string Cli(const std::string& args) const;

private:
    enum class Launch { Up, PortTaken };
    void WriteConfig();
    Launch TryStart();
    Process process;
    bool cluster;
};

class RedisSetup {
public:
    // nodes == 1: one server; 3: a cluster of three masters.
    explicit RedisSetup(int nodes);
    ~RedisSetup();
    std::string Addresses() const;
    std::vector<std::unique_ptr<RedisNode>> nodes;
    std::string dir;
};

struct Reply {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // lower-case names
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
};

class Cloud {
public:
    // extraFlags: more trinket-cloud flags (limits, time-outs).
    Cloud(const RedisSetup& redis, std::vector<std::string> extraFlags = {});
    ~Cloud();
    int port = 0;
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

    Reply Call(const std::string& method, const std::string& target, const std::string& body = "",
               const std::string& token = "", const std::map<std::string, std::string>& headers = {}) const;
    // Registers (or logs in) and returns the token.
    std::string Register(const std::string& user, const std::string& password = "password1") const;
    std::string Login(const std::string& user, const std::string& password = "password1") const;
    Reply Put(const std::string& token, uint64_t version, const nlohmann::json& values) const;
    Reply Get(const std::string& token) const { return Call("GET", "/v1/save", "", token); }

    std::string dir;
    Process process;
};

// One request over an already open plain connection, or a fresh one; raw bytes for the hostile
// cases. Returns the status line's code, 0 when the connection closed without an answer.
Reply RawExchange(int port, const std::string& bytes, int readTimeoutMs = 5000);

}  // namespace cloudtest
